#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content all at once: the bytes go into a new file of a unique name beside
// it, are flushed to the disk and the new file is renamed over the old one, so a reader (or a
// crash at any moment) sees either the old content or the new one, never part of it. A file or
// link already lying at any fixed temporary name is never followed or written. The new file
// gets `mode` less the umask. Throws EInOutError; the target is then unchanged.
// A character device or a FIFO at the path is written into as it stands, never replaced; another
// file that is not a regular file (a block device, a socket) is refused. A link at the path is
// replaced, unless ThroughLinks is asked for an output the user named (/dev/stdout): a link to a
// character device or a FIFO is then written through.
enum class SpecialFiles { WrittenIn, ThroughLinks };
void writeFileAtomically(const QString& path, const QByteArray& bytes, int mode,
                         SpecialFiles special = SpecialFiles::WrittenIn);

// The prefix and suffix every temporary file of writeFileAtomically carries beside `path`,
// so leftovers of a killed program can be recognised and removed.
QString atomicTemporaryPattern(const QString& path);
