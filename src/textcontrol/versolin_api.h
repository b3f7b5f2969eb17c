#pragma once
// The binary interface between the Versolin control library and the programs that host its
// control. Both sides build against this header and the same Qt; nothing else is shared, so the
// library links nothing of its hosts and a host links nothing of the library: it loads the library
// by the path the component registry gives for the programmatic identifier and asks its class
// object for a control.
//
// Changing the layout of any class below breaks every library already installed: add members only
// at the end of a class, and give a changed class a new identifier.
#include <QFont>
#include <QString>
#include <QVariant>
#include <cstdint>

class QWidget;

namespace Versolin {

// Results of the entry points and of the members that can fail, with the values component
// servers conventionally use.
using Status = std::int32_t;
inline constexpr Status kOk = 0;
inline constexpr Status kFalse = 1;
inline constexpr Status kFail = static_cast<Status>(0x80004005u);
inline constexpr Status kNoInterface = static_cast<Status>(0x80004002u);
inline constexpr Status kInvalidArgument = static_cast<Status>(0x80070057u);
inline constexpr Status kClassNotAvailable = static_cast<Status>(0x80040111u);
inline constexpr Status kRegistrationFailed = static_cast<Status>(0x80040201u);

// Identity of the class, fixed once for the library.
inline constexpr char kProgId[] = "Versolin.TextS";
inline constexpr char kTypeLibName[] = "Versolin";
inline constexpr char kClassName[] = "TextS";
inline constexpr char kDefaultInterfaceName[] = "_TextS";
inline constexpr char kEventInterfaceName[] = "__TextS";
inline constexpr char kTypeLibId[] = "{4f8d41a5-6766-4e16-beda-5e16063b9e41}";
inline constexpr char kClassId[] = "{44f64fcb-634f-4942-957a-debfa098c994}";
inline constexpr char kDefaultInterfaceId[] = "{0d662378-b8de-4de3-ac76-2621e1343f93}";
inline constexpr char kEventInterfaceId[] = "{eea1cf45-6f00-4d73-b06d-14d398b27e19}";
inline constexpr char kClassFactoryId[] = "{ee96ab3c-f24b-4e22-b252-cc358ccf4167}";

// Colour values: R + 256 G + 65536 B; a value with the top bit set is a system colour whose
// index is in the low byte.
using Color = std::int32_t;
inline constexpr Color kSystemWindow = static_cast<Color>(0x80000005u);
inline constexpr Color kSystemWindowText = static_cast<Color>(0x80000008u);

// The container's store of a control's saved settings. Reading an absent name gives the default.
class PropertyBag {
public:
    virtual QVariant ReadProperty(const QString& name, const QVariant& defaultValue) = 0;
    virtual void WriteProperty(const QString& name, const QVariant& value) = 0;

protected:
    ~PropertyBag() = default;
};

// What a control asks of the container it sits in.
class ControlSite {
public:
    // The named property was changed through the control's interface, so a designer saves it.
    virtual void PropertyChanged(const QString& name) = 0;
    virtual QFont AmbientFont() = 0;

protected:
    ~ControlSite() = default;
};

// The event interface __TextS, in its order. The control raises only Resize.
class TextSEvents {
public:
    virtual void Click() {}
    virtual void DblClick() {}
    virtual void KeyDown(std::int16_t& /*keyCode*/, std::int16_t /*shift*/) {}
    virtual void KeyPress(std::int16_t& /*keyAscii*/) {}
    virtual void KeyUp(std::int16_t& /*keyCode*/, std::int16_t /*shift*/) {}
    virtual void MouseDown(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/, float /*y*/) {}
    virtual void MouseMove(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/, float /*y*/) {}
    virtual void MouseUp(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/, float /*y*/) {}
    virtual void Change() {}
    virtual void Hide() {}
    virtual void Resize() {}

protected:
    ~TextSEvents() = default;
};

// The default interface _TextS of the class TextS, members in their order. Setters that can
// refuse a value return a Status and leave the control unchanged on refusal.
class TextS {
public:
    virtual QString Text() = 0;
    virtual void SetText(const QString& text) = 0;
    virtual Color ForeColor() = 0;
    virtual Status SetForeColor(Color color) = 0;
    virtual QFont Font() = 0;
    virtual void SetFont(const QFont& font) = 0;
    virtual bool Enabled() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual std::int16_t ContaLinee() = 0;
    virtual QVariant LineaCorrente() = 0;
    virtual QVariant LunghezzaLinea() = 0;
    virtual std::int16_t MaxCar() = 0;
    virtual void SetMaxCar(std::int16_t value) = 0;
    virtual std::int16_t MaxRighe() = 0;
    virtual void SetMaxRighe(std::int16_t value) = 0;
    virtual std::int16_t Alignment() = 0;
    virtual Status SetAlignment(std::int16_t value) = 0;
    virtual std::int16_t Appearance() = 0;
    virtual Status SetAppearance(std::int16_t value) = 0;
    virtual Color BackColor() = 0;
    virtual Status SetBackColor(Color color) = 0;
    virtual std::int16_t BackStyle() = 0;
    virtual void SetBackStyle(std::int16_t value) = 0;

    // What the container does with every control: the widget to place, the sink of its events
    // (null to stop), loading and saving its settings, and releasing it.
    virtual QWidget* Widget() = 0;
    virtual void Advise(TextSEvents* sink) = 0;
    // Loads every key; a key whose stored value cannot be used keeps its default and the call
    // returns kFail after loading the rest.
    virtual Status ReadProperties(PropertyBag& bag) = 0;
    virtual void WriteProperties(PropertyBag& bag) = 0;
    // Destroys the control; the pointer is dangling afterwards. Destroying the widget's parent
    // destroys the control as well.
    virtual void Release() = 0;

protected:
    ~TextS() = default;
};

// The class object handed out by DllGetClassObject for kClassId and kClassFactoryId. The site must
// outlive the control.
class ClassFactory {
public:
    virtual Status CreateInstance(QWidget* parent, ControlSite* site, TextS** control) = 0;
    // A locked server reports that it cannot be unloaded.
    virtual Status LockServer(bool lock) = 0;

protected:
    ~ClassFactory() = default;
};

// The four exported entry points, as a host resolves them.
using RegisterServerFn = Status (*)();
using UnregisterServerFn = Status (*)();
using GetClassObjectFn = Status (*)(const char* classId, const char* interfaceId, void** object);
using CanUnloadNowFn = Status (*)();

} // namespace Versolin
