/*
 * Keeps a process-wide list of running conversions, each entered by its constructor and removed by
 * its destructor, and checks a new destination against them.
 */
#include "plugin/ActiveConversions.h"

#include "platform/RegularFile.h"
#include "platform/ReplacementFile.h"

std::list<ActiveConversion::Entry> ActiveConversion::inProgress;

namespace {

bool sameFileOrDestination(const std::string& a, const std::string& b) {
    // An empty name matches nothing, not even another empty one.
    return !a.empty() && !b.empty() &&
           (ReplacementFile::sameDestination(a, b) || RegularFile::sameFile(a, b));
}

} // namespace

ActiveConversion::ActiveConversion(const std::string& destination,
                                   const std::vector<std::string>& sources)
    : entry(inProgress.insert(inProgress.end(), Entry{destination, sources})) {}

// The iterator is still valid here although nested conversions came and went, because a list never
// moves its other elements.
ActiveConversion::~ActiveConversion() {
    inProgress.erase(entry);
}

const char* ActiveConversion::refusal(const std::string& destination) {
    for (const Entry& e : inProgress) {
        if (sameFileOrDestination(destination, e.destination))
            return "destination is being written";
        for (const std::string& source : e.sources)
            if (sameFileOrDestination(destination, source))
                return "destination is a source of a conversion in progress";
    }
    return nullptr;
}
