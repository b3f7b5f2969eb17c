// The white point of a setup file (section WHITE_BALANCE), as the white balance window and
// tintara-batch --white-balance read it.
#include "core/whitebalance/white_balance_setup_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = tintara::fuzz::inputPath(".ini");
    if (!tintara::fuzz::writeInput(path, data, size))
        return 0;
    (void)tintara::ReadWhiteBalanceSetup(path);
    return 0;
}
