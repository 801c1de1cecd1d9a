// The network question of the first start, and the consent settings it sets.
#pragma once

// Reads "ConnectNetwork", "AutoUpdate" and "UserAccount" into the main
// settings, asking the network question first when it has no answer yet. A
// question that could not be shown is no answer: the network stays off for
// this run and the question comes again at the next start. `unattended`: a
// run on a display that nobody watches (frames or a screenshot asked for on
// the command line) does not ask, which counts as no answer.
void ReadNetworkConsent(bool unattended = false);
