// Writes the seed corpora of the fuzz targets with the program's own writers,
// so every fuzzer starts from well-formed input: fuzz_make_seeds <corpus dir>.
#include "Constants.h"
#include "ControlSignal.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>

namespace {

void writeSeed(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(dir);
    QFile file(QDir(dir).filePath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

template <class Write> QByteArray streamed(Write write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    write(out);
    return bytes;
}

void recordSeeds(const QString &root)
{
    const QString dir = root + "/fuzz_records";
    for (int kind = 0; kind < LedPrimitive::KindCount; ++kind) {
        LedPrimitive led(nullptr, 77, 30);
        led.setType(kind);
        led.setFrequency(1.5);
        led.setLedMask(0x00A5);
        led.setSpan(3);
        led.setStartBeat(7);
        writeSeed(dir, QString("led-file-%1").arg(kind),
                  streamed([&](QDataStream &out) { led.writeFileRecord(out); }));
        writeSeed(dir, QString("led-drag-%1").arg(kind),
                  streamed([&](QDataStream &out) { led.writeDragRecord(out); }));
        MotorPrimitive motor(nullptr, 59, 30);
        motor.setType(kind);
        motor.setFrequency(0.5);
        motor.setVel(-70);
        motor.setVelRight(30);
        motor.setSpan(2);
        motor.setStartBeat(4);
        writeSeed(dir, QString("motor-file-%1").arg(kind),
                  streamed([&](QDataStream &out) { motor.writeFileRecord(out); }));
        writeSeed(dir, QString("motor-drag-%1").arg(kind),
                  streamed([&](QDataStream &out) { motor.writeDragRecord(out); }));
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("corpus");
    recordSeeds(root);
    return 0;
}
