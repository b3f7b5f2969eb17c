#pragma once
// A clean colour model for one test: its own settings, notices, state and reader lists.
#include "core/colour/reader_lookup.h"
#include "core/colour/sort_methods.h"
#include "core/colour/colour_types.h"
#include "core/base/settings_store.h"
#include "support/fake_notices.h"

#include <gtest/gtest.h>

namespace tintara::testkit {

class ColourModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.useServices(&store, &notices);
        InitReaderItems(state.leftReaders, state.rightReaders);
    }

    void setBorder(int method, const std::string& text) { store.setDia(balanceBorderKey(method), text); }
    double border(int method) const { return BalanceBorder(method, store); }

    // Sets both readers of a type (1..6) as the Sort methods window would.
    void setReaders(int method, int type, ColorValue left, ColorValue right)
    {
        const std::string tag = methodTag(method);
        const double border = BalanceBorder(method, store);
        readers.left[static_cast<size_t>(type - 1)] = left;
        readers.right[static_cast<size_t>(type - 1)] = right;
        SetLeftReaderValue(state.leftReaders, tag, type, ReaderValue(left, method, border));
        SetRightReaderValue(state.rightReaders, tag, type, ReaderValue(right, method, border));
    }

    MemorySettingsStore store;
    tintara::testing::FakeNotices notices;
    AppState state;
    ReaderColours readers;
};

} // namespace tintara::testkit
