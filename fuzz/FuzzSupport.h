#ifndef ZUMBO_FUZZSUPPORT_H
#define ZUMBO_FUZZSUPPORT_H

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// What every fuzz target needs before it can touch a widget: one quiet
// offscreen QApplication for the whole process.
namespace FuzzSupport {

void ensureApplication();

// Deletes the widgets closed during one input (they are deleted later, and a
// fuzzer runs no event loop).
void flushDeletes();

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

} // namespace FuzzSupport

#endif
