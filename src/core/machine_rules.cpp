#include "core/machine_rules.h"

#include <cstring>

#include "core/io_page.h"
#include "core/scheduler.h"
#include "video/vce.h"
#include "video/vdc_hardware.h"

void SelectMachineRules(bool hardware) {
    if (hardware) {
        ioDecoder = {ReadIoHardware, WriteIoHardware};
        scanlineLoop = RunScanlinesHardware;
    } else {
        ioDecoder = {ReadIo, WriteIo};
        scanlineLoop = RunScanlines;
    }
    std::memset(&ioOpenBus, 0, sizeof ioOpenBus);
    vce.control = 0;
    palette_pairs_rebuild_all(hardware);
    vdc_hardware_reset();
}
