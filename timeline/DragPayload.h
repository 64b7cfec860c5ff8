#ifndef ZUMBO_DRAGPAYLOAD_H
#define ZUMBO_DRAGPAYLOAD_H

#include "Constants.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QPoint>

// The bytes that carry one primitive through a drag inside the program: the
// hot spot where the primitive was grabbed, the dragged widget's width, then
// the primitive's own drag record. Palettes and timer bars both write and read
// it here, so the layout exists once.
class DragPayload
{
public:
    // Builds the payload as the only format of a new QMimeData; the caller
    // (usually a QDrag) takes ownership.
    template <class T>
    static QMimeData *create(const char *mimeType, const QPoint &hotSpot, T &primitive)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        Zumbo::setStreamFormat(out);
        out << hotSpot << qint32(primitive.width());
        primitive.writeDragRecord(out);
        auto *mimeData = new QMimeData;
        mimeData->setData(QString::fromLatin1(mimeType), bytes);
        return mimeData;
    }

    explicit DragPayload(const QByteArray &bytes)
        : m_bytes(bytes), m_stream(&m_bytes, QIODevice::ReadOnly)
    {
        Zumbo::setStreamFormat(m_stream);
    }

    DragPayload(const DragPayload &) = delete;
    DragPayload &operator=(const DragPayload &) = delete;

    // Reads the hot spot and the width. False when the bytes end early or the
    // width cannot belong to a widget, so a damaged payload is refused.
    bool readHead()
    {
        qint32 width = 0;
        m_stream >> m_hotSpot >> width;
        m_width = width;
        return m_stream.status() == QDataStream::Ok && width > 0;
    }

    QPoint hotSpot() const { return m_hotSpot; }
    int width() const { return m_width; }

    // Positioned at the drag record once readHead() has run.
    QDataStream &stream() { return m_stream; }

private:
    QByteArray m_bytes;
    QDataStream m_stream;
    QPoint m_hotSpot;
    int m_width = 0;
};

#endif
