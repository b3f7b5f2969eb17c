/*
 * Keeps the six types' reader pictures in readers and mirrors them into two other places: the
 * reader lists in state_, whose values classify, and per-tab keys in the settings store.
 * SaveSetupColor writes pictures, captions and list values under keys built by key(), and
 * LoadSetupColor reads the same keys back, pushing the values into the reader lists.
 * TakeChosenAsReader and Undo change one side of the current type, keeping one step of undo.
 * setupOfReaders and showSetup convert between the pictures and a SortSetup for setup files. Every
 * store access goes through store(), which uses the passed store or, when it is null, the app
 * state's.
 */
#include "core/colour/sort_window_model.h"

#include "core/colour/colour_measures.h"
#include "core/colour/reader_lookup.h"
#include "core/colour/sort_methods.h"
#include "core/colour/html_report.h"
#include "core/base/notices.h"

namespace tintara {

namespace {

// The key is name, type index (0..5, not the type number), an underscore, then the tag; for
// example key("RGB_MIN_", 2, "T") gives "RGB_MIN_2_T".
std::string key(const char* name, int i, const std::string& tag) { return name + std::to_string(i) + "_" + tag; }

// Any side other than kLeftReader is named "Max".
const char* sideName(int side) { return side == kLeftReader ? "Min" : "Max"; }

// A reader value shown beside its picture; a colour the method cannot measure shows nothing.
std::string previewOf(ColorValue colour, int method, const SettingsStore& store)
{
    try {
        // The border is read from the store on each call, so previews follow the current balance
        // border.
        return ReportNumber(ReaderValue(colour, method, BalanceBorder(method, store)));
    } catch (const ColourMathError&) {
        return "";
    }
}

bool captionHoldsColour(const std::string& caption)
{
    // Both the unset colour and 0 count as no colour, so the default caption "0" shows no preview.
    const long long v = leadingInteger(caption);
    return v != kUnsetColor && v != 0;
}

} // namespace

// type is 0-based: ReaderToolTip(0, kRightReader) gives "Type 1 - Max".
std::string ReaderToolTip(int type, int side) { return "Type " + std::to_string(type + 1) + " - " + sideName(side); }

SortWindowModel::SortWindowModel(AppState& state, SettingsStore* store) : state_(state), store_(store)
{
    for (int t = 0; t < 6; ++t) {
        readers[static_cast<size_t>(t)].min.toolTip = ReaderToolTip(t, kLeftReader);
        readers[static_cast<size_t>(t)].max.toolTip = ReaderToolTip(t, kRightReader);
    }
}

// Copies the picture colours only; the reader values stay in the reader lists.
ReaderColours SortWindowModel::readerColours() const
{
    ReaderColours colours;
    for (size_t t = 0; t < 6; ++t) {
        colours.left[t] = readers[t].min.colour;
        colours.right[t] = readers[t].max.colour;
    }
    return colours;
}

std::string SortWindowModel::tag() const { return methodTag(state_.SortMethod); }

void SortWindowModel::SaveSetupColor(const std::string& tag, bool clearAll)
{
    SettingsStore& s = store();
    // All writes below happen while this batch is alive, until the function returns.
    SettingsBatch batch(s);
    const std::string unset = intText(kUnsetColor);
    for (int i = 0; i < 6; ++i) {
        const ReaderPair& pair = readers[static_cast<size_t>(i)];
        // Clearing ignores the pictures: colours become unset, values "0", captions, visibility
        // flags and TypTab empty; the border is reset after the loop.
        if (clearAll) {
            s.setColor(key("RGB_MIN_", i, tag), unset);
            s.setColor(key("RGB_MAX_", i, tag), unset);
            s.setColor(key("RGB_HMIN_", i, tag), "0");
            s.setColor(key("RGB_HMAX_", i, tag), "0");
            for (const char* name : {"RGB_lblRGB_MIN_", "RGB_lblRGB_MAX_", "RGB_lblMin_MIN_", "RGB_lblMax_MAX_",
                                     "RGB_lblMinVisible_MIN_", "RGB_lblMaxVisible_MAX_", "RGB_TypTab_"})
                s.setColor(key(name, i, tag), "");
            continue;
        }
        s.setColor(key("RGB_MIN_", i, tag), intText(pair.min.colour));
        s.setColor(key("RGB_MAX_", i, tag), intText(pair.max.colour));
        // Reader values come from the reader lists, addressed by type number i + 1, not from the
        // pictures.
        s.setColor(key("RGB_HMIN_", i, tag), LeftReaderValue(state_.leftReaders, tag, i + 1));
        s.setColor(key("RGB_HMAX_", i, tag), RightReaderValue(state_.rightReaders, tag, i + 1));
        s.setColor(key("RGB_lblRGB_MIN_", i, tag), pair.min.colourCaption);
        s.setColor(key("RGB_lblRGB_MAX_", i, tag), pair.max.colourCaption);
        s.setColor(key("RGB_lblMin_MIN_", i, tag), pair.min.squareCaption);
        s.setColor(key("RGB_lblMax_MAX_", i, tag), pair.max.squareCaption);
        s.setColor(key("RGB_lblMinVisible_MIN_", i, tag), pair.min.squareShown ? "True" : "False");
        s.setColor(key("RGB_lblMaxVisible_MAX_", i, tag), pair.max.squareShown ? "True" : "False");
        // The half is taken from the left reader list only.
        s.setColor(key("RGB_TypTab_", i, tag), intText(TypeHalf(state_.leftReaders, tag, i + 1)));
    }
    if (clearAll)
        s.setDia("cdTextBordSetting_" + tag, "0.0");
}

void SortWindowModel::LoadSetupColor(const std::string& tag)
{
    const SettingsStore& s = store();
    const auto colourOf = [](const std::string& text) {
        // An empty key gives an unset colour; otherwise its leading integer is taken as the
        // colour.
        return text.empty() ? kUnsetColor : static_cast<ColorValue>(leadingInteger(text));
    };
    for (int i = 0; i < 6; ++i) {
        ReaderPair& pair = readers[static_cast<size_t>(i)];
        pair.min.colour = colourOf(s.color(key("RGB_MIN_", i, tag)));
        pair.max.colour = colourOf(s.color(key("RGB_MAX_", i, tag)));
        pair.min.colourCaption = s.color(key("RGB_lblRGB_MIN_", i, tag));
        pair.max.colourCaption = s.color(key("RGB_lblRGB_MAX_", i, tag));
        pair.min.squareCaption = s.color(key("RGB_lblMin_MIN_", i, tag));
        pair.max.squareCaption = s.color(key("RGB_lblMax_MAX_", i, tag));
        pair.min.squareShown = s.color(key("RGB_lblMinVisible_MIN_", i, tag)) == "True";
        pair.max.squareShown = s.color(key("RGB_lblMaxVisible_MAX_", i, tag)) == "True";
        // The values that classify come from the same place as the boxes that show them, so the
        // window never shows readers other than the ones that count.
        SetLeftReaderValue(state_.leftReaders, tag, i + 1, parseReal(s.color(key("RGB_HMIN_", i, tag))));
        SetRightReaderValue(state_.rightReaders, tag, i + 1, parseReal(s.color(key("RGB_HMAX_", i, tag))));
        const long long half = leadingInteger(s.color(key("RGB_TypTab_", i, tag)));
        // Only 1 or 2 is applied; an empty TypTab (as clearAll writes it) or another number leaves
        // the lists' half as it was.
        if (half == 1 || half == 2)
            SetTypeHalf(state_.leftReaders, state_.rightReaders, tag, i + 1, static_cast<int>(half));
        for (int which : {kLeftReader, kRightReader}) {
            ReaderSide& r = side(i, which);
            // The base tip always gets a trailing space, so a set colour gives two spaces before
            // "=": "Type 1 - Min  = 255".
            r.toolTip = ReaderToolTip(i, which) + " ";
            if (r.colour != kUnsetColor)
                r.toolTip += " = " + intText(r.colour);
        }
    }
}

// Sets colour, caption and tip together; the caption is always shown, whatever the colour.
void SortWindowModel::setSideColour(int type, int which, ColorValue colour, const char* tipSeparator)
{
    ReaderSide& r = side(type, which);
    r.colour = colour;
    r.colourCaption = intText(colour);
    r.colourCaptionShown = true;
    r.toolTip = ReaderToolTip(type, which) + tipSeparator + intText(colour);
}

SetReaderResult SortWindowModel::TakeChosenAsReader(int which)
{
    const int method = state_.SortMethod;
    const int t = state_.CurrentType;
    const double border = BalanceBorder(method, store());
    // This check only warns and does not stop the change; it runs before the left-reader check, so
    // a refused right reader can show two messages.
    if (ColourInOtherType(state_.notices(), chosen.colour, method, t, readerColours(), border, state_.TargetRecords,
                             state_.leftReaders, state_.rightReaders))
        MsgBox(state_.notices(), "This colour is already contained within a defined range.", kMsgExclamation);
    // A right reader needs the type's left reader first.
    if (which == kRightReader && readers[static_cast<size_t>(t)].min.colour == kUnsetColor) {
        MsgBox(state_.notices(), "Please define Left border reader and repeat action.", kMsgExclamation);
        return SetReaderResult::NeedsLeftReader;
    }
    if (which == kLeftReader && chosen.colour == kUnsetColor)
        return SetReaderResult::NothingChosen;

    if (chosen.colour == kUnsetColor)
        chosen.colour = kUnsetColor - 1;
    double value = 0;
    // The value is computed before anything changes, so a math error leaves pictures, lists and
    // undo memory as they were.
    try {
        value = ReaderValue(chosen.colour, method, border);
    } catch (const ColourMathError& e) {
        ReportError(state_.notices(), "frmColor", "SetLBLParam", e.number(), e.what());
        return SetReaderResult::NothingChosen;
    }
    ReaderSide& r = side(t, which);
    // Only one step is remembered: each change overwrites the colour and square caption saved by
    // the previous one.
    undo_ = {which, t, r.colour, r.squareCaption};
    undoEnabled = true;

    setSideColour(t, which, chosen.colour, " = ");
    r.squareCaption = chosen.square;
    if (which == kLeftReader) {
        SetLeftReaderValue(state_.leftReaders, tag(), t + 1, value);
        r.squareShown = true;
    } else {
        SetRightReaderValue(state_.rightReaders, tag(), t + 1, value);
        r.squareShown = chosen.colour != kUnsetColor - 1;
    }
    ShowReaderPreviews();
    // After a right reader the selection moves on, wrapping from type 6 back to type 1.
    if (which == kRightReader)
        SelectType(nextType());
    return SetReaderResult::Set;
}

// Returns -1 when there is nothing to undo; otherwise reselects the changed type and returns its
// index.
int SortWindowModel::Undo()
{
    if (!undoEnabled)
        return -1;
    const int t = undo_.type;
    SelectType(t);
    double value = 0;
    try {
        value = ReaderValue(undo_.colour, state_.SortMethod, BalanceBorder(state_.SortMethod, store()));
    } catch (const ColourMathError&) {
        // A colour the method cannot measure is restored with reader value 0.
        value = 0;
    }
    setSideColour(t, undo_.side, undo_.colour, " = ");
    ReaderSide& r = side(t, undo_.side);
    r.squareCaption = undo_.squareCaption;
    // The square is shown again even if it was hidden before the change.
    r.squareShown = true;
    if (undo_.side == kLeftReader)
        SetLeftReaderValue(state_.leftReaders, tag(), t + 1, value);
    else
        SetRightReaderValue(state_.rightReaders, tag(), t + 1, value);
    // Undo disables itself, so a second call returns -1 until the next reader change.
    undoEnabled = false;
    return t;
}

// Resets both sides to their defaults, then the reader lists and store keys of the current
// method's tag.
void SortWindowModel::ClearTypeColours(int t)
{
    for (int which : {kLeftReader, kRightReader}) {
        ReaderSide& r = side(t, which);
        r.colour = kUnsetColor;
        r.colourCaption = "0";
        r.colourCaptionShown = false;
        r.squareCaption = "0";
        r.squareShown = false;
        r.preview.clear();
        r.previewShown = false;
        r.toolTip = ReaderToolTip(t, which);
    }
    ClearTypeReaders(state_.leftReaders, state_.rightReaders, tag(), t + 1);
    SettingsStore& s = store();
    SettingsBatch batch(s);
    // Only the colour and value keys are rewritten; captions and visibility keys in the store keep
    // their old text.
    s.setColor(key("RGB_MIN_", t, tag()), intText(kUnsetColor));
    s.setColor(key("RGB_MAX_", t, tag()), intText(kUnsetColor));
    s.setColor(key("RGB_HMIN_", t, tag()), "0");
    s.setColor(key("RGB_HMAX_", t, tag()), "0");
}

void SortWindowModel::ShowReaderPreviews()
{
    // Colour captions are hidden on every reader; a preview is shown only where the caption holds
    // a colour.
    for (ReaderPair& pair : readers) {
        for (ReaderSide* r : {&pair.min, &pair.max}) {
            r->colourCaptionShown = false;
            r->preview = previewOf(r->colour, state_.SortMethod, store());
            r->previewShown = captionHoldsColour(r->colourCaption);
        }
    }
}

void SortWindowModel::SelectType(int type)
{
    // The type being left becomes previousType(), even when the same type is selected again.
    previousType_ = state_.CurrentType;
    state_.CurrentType = type;
}

void SortWindowModel::showColour(ColorValue c)
{
    // Only the colour and H, S, L change; the target number and square captions stay.
    chosen.colour = c;
    const HSL hsl = RGBToHSL(ColorToRGB(c));
    chosen.H = hsl.H;
    chosen.S = hsl.S;
    chosen.L = hsl.L;
}

// operator[] creates an empty label for a method not yet seen.
std::string& SortWindowModel::zoomLabel(int method) { return zoom_[method]; }

std::string& SortWindowModel::scoreLabel(int method) { return (*score_)[method]; }

SortSetup SortWindowModel::setupOfReaders() const
{
    SortSetup setup;
    const int method = state_.SortMethod;
    const std::string t = tag();
    setup.method = method;
    const auto z = zoom_.find(method);
    // The zoom label's leading number is cast to an integer, dropping any fraction; a missing
    // label gives empty text to leadingNumber.
    setup.zoomText = intText(static_cast<long long>(leadingNumber(z == zoom_.end() ? std::string() : z->second)));
    const auto d = diameters_->find(method);
    const auto unsorted = diameters_->find(0);
    // A method with no diameter takes the unsorted view's (key 0), and 0 when that is missing too.
    setup.diameterText = intText(d != diameters_->end() ? d->second : unsorted != diameters_->end() ? unsorted->second : 0);
    setup.borderText = BalanceBorderText(method, store());
    for (int i = 0; i < 6; ++i) {
        const size_t k = static_cast<size_t>(i);
        setup.left[k] = readers[k].min.colour;
        setup.right[k] = readers[k].max.colour;
        setup.leftValue[k] = LeftReaderValue(state_.leftReaders, t, i + 1);
        setup.rightValue[k] = RightReaderValue(state_.rightReaders, t, i + 1);
        setup.typTab[k] = TypeHalf(state_.leftReaders, t, i + 1);
        // Signs and weights are read from keys indexed by type only, with no tag, so they are the
        // current score setting.
        setup.signs[k] = store().dia("cdHistoscoreTPlus_" + std::to_string(i));
        setup.weights[k] = store().dia("cdHistoscoreTNom_" + std::to_string(i));
    }
    return setup;
}

void SortWindowModel::showSetup(const SortSetup& setup)
{
    for (int i = 0; i < 6; ++i) {
        const size_t k = static_cast<size_t>(i);
        const ColorValue colours[2] = {setup.left[k], setup.right[k]};
        for (int which : {kLeftReader, kRightReader}) {
            ReaderSide& r = side(i, which);
            r.colour = colours[which];
            r.colourCaption = intText(r.colour);
            r.colourCaptionShown = r.colour != kUnsetColor && r.colour != 0;
            r.toolTip = ReaderToolTip(i, which) + "=" + intText(r.colour);
            // Square captions are cleared because a setup file carries none; the reader values are
            // not touched here.
            r.squareCaption.clear();
        }
    }
    // The score label of the setup's own method is set, which may differ from the current method.
    scoreLabel(setup.method) = ScoreSettingText(setup);
}

} // namespace tintara
