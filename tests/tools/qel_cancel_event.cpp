// Plays the host's part of cancellation for the end-to-end tests:
//   qel_cancel_event post <pid>    create the cancel event of process <pid> and set it
//   qel_cancel_event create <pid>  create it, not set, as a host does before it converts
//   qel_cancel_event value <pid>   print its count, or -1 when it does not exist
//   qel_cancel_event remove <pid>  remove it
#include "CancelEventHost.h"

#include "platform/CancelEvent.h"

#include <charconv>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    int32_t pid = 0;
    if (argc != 3 ||
        std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), pid).ec != std::errc()) {
        std::fputs("usage: qel_cancel_event post|create|value|remove <pid>\n", stderr);
        return 2;
    }
    const std::string name = CancelEvent::nameFor(pid);
    const std::string command = argv[1];
    if (command == "post")
        return postCancelEvent(name) ? 0 : 1;
    if (command == "create")
        return createCancelEvent(name) ? 0 : 1;
    if (command == "value") {
        std::printf("%d\n", cancelEventValue(name));
        return 0;
    }
    if (command == "remove") {
        removeCancelEvent(name);
        return 0;
    }
    std::fputs("usage: qel_cancel_event post|create|value|remove <pid>\n", stderr);
    return 2;
}
