// The primitives' record constructors on arbitrary bytes, then everything a
// loaded primitive is later asked for.
#include "Constants.h"
#include "FuzzSupport.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"

#include <QBuffer>
#include <QDataStream>

namespace {

// The results are thrown away: these calls are made for what they do while running, with both
// records going to memory.
template <class T> void exercise(T &primitive)
{
    primitive.toolTipText();
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(stream);
    primitive.writeDragRecord(stream);
    primitive.writeFileRecord(stream);
}

void evaluate(LedPrimitive &led)
{
    // The values take in zero, fractions on either side of 1 and one far beyond the others.
    for (double x : {0.0, 0.37, 1.5, 9.99, 12345.6}) {
        led.ledState(x);
    }
}

void evaluate(MotorPrimitive &motor)
{
    qint16 left = 0;
    qint16 right = 0;
    for (double x : {0.0, 0.37, 1.5, 9.99, 12345.6}) {
        motor.motorState(x, left, right);
    }
}

// The format must be set before the constructor reads from the stream. This route sets a span of
// its own before evaluating, whereas the file route evaluates whatever span construction left.
template <class T> void fromDragRecord(const QByteArray &bytes)
{
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    T primitive(nullptr, 40, 30, in);
    primitive.setSpan(4);
    evaluate(primitive);
    exercise(primitive);
}

template <class T> void fromFileRecord(const QByteArray &bytes)
{
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    T primitive(nullptr, in);
    evaluate(primitive);
    exercise(primitive);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    // Each call opens its own stream on the same bytes, so all four constructors read from the
    // first byte, however far another one got.
    fromDragRecord<LedPrimitive>(bytes);
    fromDragRecord<MotorPrimitive>(bytes);
    fromFileRecord<LedPrimitive>(bytes);
    fromFileRecord<MotorPrimitive>(bytes);
    return 0;
}
