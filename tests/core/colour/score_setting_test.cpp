/*
 * These tests check the six sign/weight pairs of a score setting: how they are packed into a "~"
 * label and read back, how signs toggle and get their colour, how typed weights are filtered, and
 * which store keys and text StoreScoreSetting writes.
 */
#include "core/colour/score_setting.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(ScoreSetting, LabelRoundTripAndEmptyFields)
{
    ScoreSetting s;
    s.signs = {"+", "-", "+", "-", "-", "+"};
    s.weights = {"1", "3", "12", "-5", "0", "7"};
    // The label holds all six signs, then all six weights, and every field ends with "~", the last
    // one too.
    EXPECT_EQ(ScoreLabelText(s), "+~-~+~-~-~+~1~3~12~-5~0~7~");
    const ScoreSetting back = ScoreSettingOfLabel(ScoreLabelText(s));
    EXPECT_EQ(back.signs, s.signs);
    EXPECT_EQ(back.weights, s.weights);

    // A method whose label was never written, and one with empty fields, show "-" and "0".
    const ScoreSetting empty = ScoreSettingOfLabel("");
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(empty.signs[i], "-");
        EXPECT_EQ(empty.weights[i], "0");
    }
    // Field 0 is "+". Field 1 is empty and reads back as "-", like the fields that are missing
    // after it.
    const ScoreSetting partial = ScoreSettingOfLabel("+~~-~");
    EXPECT_EQ(partial.signs[0], "+");
    EXPECT_EQ(partial.signs[1], "-");
    // An empty sign read back as "-" is coloured like a typed "-".
    EXPECT_EQ(SignColour(partial.signs[1]), kMinusSignColour);
    EXPECT_EQ(SignColour("+"), kPlusSignColour);
}

TEST(ScoreSetting, SignToggles)
{
    EXPECT_EQ(ToggledSign("-"), "+");
    // Anything that is not "+" toggles to "+", the empty sign included.
    EXPECT_EQ(ToggledSign(""), "+");
    EXPECT_EQ(ToggledSign("+"), "-");
}

TEST(ScoreSetting, TypedWeights)
{
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"123", "12"}, {"abc", "0"}, {"-5", "-5"}, {"", "0"}, {"7", "7"},
                 {"  45", "  45"}, {"  456", "45"}, {"1.5", "1."}, {"12a", "0"}, {"2,5", "2,"}};
    // As the cases show, text that is not a number becomes "0". A number keeps at most two
    // characters after its leading spaces, so "123" gives "12" and "1.5" gives "1.".
    for (const auto& c : cases)
        EXPECT_EQ(ValidatedWeight(c.typed), c.kept) << c.typed;
}

TEST(ScoreSetting, StoreKeepsTheNumbersTheWeightsReadAs)
{
    MemorySettingsStore store;
    ScoreSetting s;
    s.signs = {"+", "-", "-", "-", "-", "-"};
    s.weights = {"1.", "-5", "0", "12", "0", "3"};
    // Signs and weights go to keys whose index follows "_". The weight "1." is stored as the
    // number it reads as, "1".
    StoreScoreSetting(s, store);
    EXPECT_EQ(store.dia("cdHistoscoreTPlus_0"), "+");
    EXPECT_EQ(store.dia("cdHistoscoreTPlus_5"), "-");
    EXPECT_EQ(store.dia("cdHistoscoreTNom_0"), "1");
    EXPECT_EQ(store.dia("cdHistoscoreTNom_1"), "-5");
    EXPECT_EQ(store.dia("cdHistoscoreTNom_3"), "12");
}
