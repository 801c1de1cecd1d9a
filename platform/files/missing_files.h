// The misses of data files that one request met, gathered so the one who
// asked can say them in one line.
#pragma once

#include <string>
#include <vector>

// While a journal is open on a thread, the data files looked for and missing
// are noted in it, and a load that misses is noted instead of logged, so that
// the one who asked can say in one line what was asked and every path tried
// (each extension of a path-table row and of its fallbacks, each variant).
// Journals nest; the innermost one notes. A journal closed with a missed load
// it was not asked about logs that load as a load logs it.
class MissingFileJournal {
 public:
  MissingFileJournal();
  ~MissingFileJournal();
  MissingFileJournal(const MissingFileJournal&) = delete;
  MissingFileJournal& operator=(const MissingFileJournal&) = delete;

  // True once a load missed.
  bool LoadMissed() const { return !missed_.empty(); }
  // The files looked for and missing (below the data folder, each once, in
  // the order they were looked for); taken, the journal leaves the saying of
  // its missed loads to its owner.
  std::vector<std::string> Take();

  // Notes a data file looked for and missing, `load` when a load missed it;
  // false when no journal is open (the caller says it itself).
  static bool Note(const wchar_t* path, bool load);

 private:
  std::vector<std::string> tried_;
  std::vector<std::string> missed_;  // the loads that missed, as logged
  MissingFileJournal* outer_;
};
