// The program clock: seconds since its first call, never decreasing.
#pragma once

double GetTime();
