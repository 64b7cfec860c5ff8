// The track sections of a choreography file, read by the bars container of a
// song; whatever loads must save again and answer every beat interval.
#include "BarsContainer.h"
#include "Constants.h"
#include "FuzzSupport.h"
#include "TimelineFixture.h"

#include <QDataStream>

namespace {

template <class T> void checkTrack(const TimerBar<T> &bar)
{
    for (unsigned i = 1; i + 1 < bar.boundaryCount(); ++i) {
        if (T *primitive = bar.primitiveAt(i)) {
            const int s = primitive->startBeat();
            if (s < 1 || qint64(s) + primitive->span() >= qint64(bar.boundaryCount()) ||
                unsigned(s) > i) {
                __builtin_trap(); // a placed primitive must lie inside the table and cover i
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    static BarsContainer *bars = [] {
        auto *container = new BarsContainer(nullptr);
        container->setBeats(fuzzBeats());
        return container;
    }();
    QDataStream in(FuzzSupport::bytes(data, size));
    Zumbo::setStreamFormat(in);
    bars->load(in);
    checkTrack(*bars->motorBar());
    checkTrack(*bars->ledBar());
    QByteArray saved;
    QDataStream out(&saved, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    bars->save(out);
    FuzzSupport::flushDeletes();
    return 0;
}
