// The output file of a document: written under a temporary name in its destination's folder
// and renamed into place when it ends, so that the destination holds either what it held before
// or the new file, and a failed write (a full disk) leaves nothing behind. Paths are UTF-8.
//
// The destination is followed through symbolic links to the file they name, as opening it would
// write there. It must be absent or a regular file that this process may write: a folder, a
// FIFO, a block device or a file that may not be written is refused before anything is made;
// a character device (/dev/null) is written as it is, there being nothing to replace. The
// temporary file ("." + name + "." + six random characters) is created as a plain create would
// create the destination (mode 0666 less the umask, the folder's default ACL); when it replaces
// a file it takes that file's permission bits, and its owner and group where the process may
// give them.
//
// Where the folder lets the process write the file but not replace it (a folder it may not
// write, another user's file in a sticky folder), the file is written in place as a plain open
// writes it: from the beginning, so that there a failed write leaves what was written.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

class ReplacementFile {
public:
    explicit ReplacementFile(size_t bufferSize = 65536);
    // A file still open is put in place as it is, unless a write failed (then it is removed).
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Ends a file still open as the destructor does, then makes the temporary file for the
    // destination. False, with nothing made and the stream bad, when the destination cannot be
    // replaced.
    bool open(const std::string& utf8Destination);
    bool isOpen() const { return !temporary.empty(); }
    // Where the bytes go, through a buffer; bad after a failed write and while nothing is open.
    // tellp() gives the number of bytes written.
    std::ostream& stream() { return out; }
    // Writes what is buffered, closes the file and renames it to the destination: true when
    // every byte reached the file and the file stands at the destination. Otherwise the
    // temporary file is removed and the destination stays as it was.
    bool commit();
    // Closes and removes the temporary file; the destination stays as it was. True when nothing
    // of the file is left (false when nothing was open, or for a device).
    bool discard();
    // The temporary file while one is open (a device: the device), else "".
    const std::string& temporaryPath() const { return temporary; }

    // Whether the two paths name one entry of one folder once symbolic links are followed, so
    // that writing either would replace the other (the same text counts too). A hard link is a
    // name of its own: replacing it leaves the other names alone.
    static bool sameDestination(const std::string& utf8A, const std::string& utf8B);

private:
    class Buffer;

    bool openInPlace(const std::string& path, bool file);
    // Closes the descriptor and puts the file in place; on failure or when asked not to keep
    // it, removes it.
    bool finish(bool keep);

    std::unique_ptr<Buffer> buffer;
    std::ostream out;
    std::string target;
    std::string temporary;
    // Written in place: a device, or a file the folder lets the process write but not replace.
    enum class InPlace { no, device, file } inPlace = InPlace::no;
};
