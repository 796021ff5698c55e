#pragma once

#include "ReferenceDate.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace nelvo {

// The ids taken on since the settings file last stored them, one line each ("ID SECONDS\n", the
// seconds since 2001-01-01T00:00:00Z), beside the settings file. An append is one write() and no
// sync: it survives a crash of the companion, which is what keeps a command from running twice
// after a restart, without making every command wait for the disk. The settings file is written
// later, off the command path; once it holds every id in here, the journal is emptied.
class AcceptedJournal {
public:
    using Entry = std::pair<std::string, WallTime>;

    // Opens (creating, owner-only) the journal at `path`. A journal that cannot be opened, or is
    // not a regular file, is unavailable: appends fail and it reads as empty.
    explicit AcceptedJournal(const std::filesystem::path& path);
    ~AcceptedJournal();
    AcceptedJournal(const AcceptedJournal&) = delete;
    AcceptedJournal& operator=(const AcceptedJournal&) = delete;

    // What the journal held when it was opened, oldest first. A line that does not decode (a
    // torn last line, damage) is skipped; the others still count.
    const std::vector<Entry>& entries() const { return entries_; }
    bool wasEmpty() const { return wasEmpty_; }

    // Whether the line is in the file. After a failed or partial write the journal is given up
    // for the run (a torn line must stay the last one), and later appends fail too.
    bool append(const std::string& id, WallTime at);
    // How many lines this run appended: a mark for emptyUnlessAppendedSince().
    std::uint64_t appends() const;
    // Empties the journal, unless a line was appended after `mark`: the caller has stored every
    // id the journal held up to that mark. Any thread.
    void emptyUnlessAppendedSince(std::uint64_t mark);

private:
    void read();

    mutable std::mutex mutex_;
    int descriptor_ = -1;
    std::uint64_t appends_ = 0;
    std::vector<Entry> entries_;
    bool wasEmpty_ = true;
};

} // namespace nelvo
