// The ToPDF conversions in progress in this process: a CallBack may start another conversion
// while one runs. Each is known by the destination it writes and the sources it reads, so that a
// conversion or a pdfengine document started meanwhile cannot replace either. Used under the
// script call lock.
#pragma once

#include <list>
#include <string>
#include <vector>

class ActiveConversion {
public:
    // Known from here to the end of its life. Paths are UTF-8, as the engine opens them.
    ActiveConversion(const std::string& destination, const std::vector<std::string>& sources);
    ~ActiveConversion();
    ActiveConversion(const ActiveConversion&) = delete;
    ActiveConversion& operator=(const ActiveConversion&) = delete;

    // Null when a new document may be written at the destination; else why not: "destination is
    // being written" (a conversion in progress writes it) or "destination is a source of a
    // conversion in progress". Names are compared as the files they name: the same text, the same
    // entry of the same folder once links are followed, or the same existing file.
    static const char* refusal(const std::string& destination);

private:
    struct Entry {
        std::string destination;
        std::vector<std::string> sources;
    };
    static std::list<Entry> inProgress;
    std::list<Entry>::iterator entry;
};
