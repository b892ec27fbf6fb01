#include "core/machine_rules.h"

#include <cstring>

#include "core/io_page.h"
#include "core/scheduler.h"

void SelectMachineRules(bool hardware) {
    if (hardware) {
        ioDecoder = {ReadIoHardware, WriteIoHardware};
        scanlineLoop = RunScanlinesHardware;
    } else {
        ioDecoder = {ReadIo, WriteIo};
        scanlineLoop = RunScanlines;
    }
    std::memset(&ioOpenBus, 0, sizeof ioOpenBus);
}
