// Entry point of the "qm-vamp-plugins" library: one plugin, the tempo and beat tracker.
#include "TempoTrackerPlugin.h"

#include <vamp-sdk/PluginAdapter.h>
#include <vamp/vamp.h>

static Vamp::PluginAdapter<TempoTrackerPlugin> tempoTrackerAdapter;

extern "C" __attribute__((visibility("default"))) const VampPluginDescriptor *
vampGetPluginDescriptor(unsigned int version, unsigned int index)
{
    if (version < 1) {
        return nullptr;
    }
    switch (index) {
    case 0:
        return tempoTrackerAdapter.getDescriptor();
    default:
        return nullptr;
    }
}
