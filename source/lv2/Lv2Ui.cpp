/*
 * Embeds the usual editor in a window the LV2 host supplies, on a model processor that the window
 * alone uses. Control values enter through portEvent and leave through the host's write function,
 * while the seed, preset path and compare document pass straight between the model and the
 * Lv2Instance. For these three, followInstance pulls and sendToInstance pushes, each comparing the
 * current value with the one last noted for its side. The host drives it by calling idle, which
 * takes in the instance's changes and then runs JUCE's pending messages. The flags
 * showingHostValue and resizingForHost keep a change made for the host from being sent back to it.
 */
#include "lv2/Lv2Ui.h"

#include "lv2/Lv2Instance.h"
#include "parameters/ParameterIds.h"
#include "parameters/StateFormat.h"
#include "presets/PresetManager.h"

#include <lv2/instance-access/instance-access.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace juce
{
// One step of JUCE's message loop on Linux (juce_events); the modal loop around it is not compiled
// into plug-ins.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vandrell::lv2
{
namespace
{
// The array ends at a null entry and may itself be null. A feature that is listed with null data
// gives the same result as one that is absent.
void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::string_view ((*feature)->URI) == uri)
            return (*feature)->data;
    return nullptr;
}

// Text the instance keeps, from a state that may come from anywhere: nothing unless it is UTF-8.
std::optional<juce::String> textOf (const std::string& utf8)
{
    // Empty text counts as valid and gives an empty string, not nothing, so callers still have to
    // check the content.
    if (! juce::CharPointer_UTF8::isValidString (utf8.data(), (int) utf8.size()))
        return {};
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}
} // namespace

//==============================================================================
Lv2Ui::HostDrivenMessages::HostDrivenMessages() { makeThisTheMessageThread(); }

void Lv2Ui::HostDrivenMessages::makeThisTheMessageThread()
{
    // Hosts call a UI from their own UI thread, which need not be the one that made it.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void Lv2Ui::HostDrivenMessages::deliverPending()
{
    makeThisTheMessageThread();
    // Everything pending, but not for ever: timers and repaints keep coming, and the host waits.
    const auto end = juce::Time::getMillisecondCounter() + 20;
    // The clock is read after each message, so one long message can overrun the 20 ms; the loop
    // ends earlier once nothing is pending.
    while (juce::dispatchNextMessageOnSystemQueue (true) && juce::Time::getMillisecondCounter() < end)
    {}
}

//==============================================================================
Lv2Ui::Frame::Frame (juce::AudioProcessorEditor& editorToHold, const LV2UI_Resize* resizeOfHost, void* parentWindow)
    : editor (editorToHold),
      hostResize (resizeOfHost)
{
    // Opaque obliges paint to cover the whole area, which its black fill does, also where the
    // editor does not reach.
    setOpaque (true);
    // A click anywhere asks the host for the keyboard focus, which the editor then takes.
    setBroughtToFrontOnMouseClick (true);
    setSize (editor.getWidth(), editor.getHeight());
    addAndMakeVisible (editor);
    addToDesktop (0, parentWindow);
    // fitEditor below announces the first size itself; from here on the listener catches the
    // editor's own size changes.
    editor.addComponentListener (this);
    setVisible (true);
    fitEditor();
}

Lv2Ui::Frame::~Frame() { editor.removeComponentListener (this); }

void Lv2Ui::Frame::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

void Lv2Ui::Frame::resized()
{
    // The editor fills what the host gives; its own size changes only with the zoom.
    const juce::ScopedValueSetter<bool> forHost (resizingForHost, true);
    // The editor's constrainer may settle on another size than the one given. The flag keeps
    // componentMovedOrResized from taking that for a zoom and asking the host for a new size.
    editor.setBoundsConstrained (getLocalBounds());
}

void Lv2Ui::Frame::resizeFromHost (int width, int height)
{
    // setSize runs resized, which sets the flag again; each setter restores the value it found, so
    // the flag stays true until this outer one ends.
    const juce::ScopedValueSetter<bool> forHost (resizingForHost, true);
    setSize (width, height);
}

void Lv2Ui::Frame::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && ! resizingForHost)
        fitEditor();
}

void Lv2Ui::Frame::fitEditor()
{
    // Read before setSize, because that call runs resized, which lays the editor out again and
    // could change these numbers.
    const auto width = editor.getWidth(), height = editor.getHeight();
    {
        const juce::ScopedValueSetter<bool> forHost (resizingForHost, true);
        setSize (width, height);
        editor.setTopLeftPosition (0, 0);
    }
    // The flag is back to its earlier value by now. A host without ui:resize is not told, and only
    // the frame takes the new size.
    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
        hostResize->ui_resize (hostResize->handle, width, height);
    repaint();
}

//==============================================================================
Lv2Ui::InstanceSeedOfPlugin::InstanceSeedOfPlugin (Lv2Instance& instanceToShow,
                                                   VandrellTemplateAudioProcessor& windowModel)
    : instance (instanceToShow),
      model (windowModel)
{}

std::uint64_t Lv2Ui::InstanceSeedOfPlugin::getSeed() const { return instance.getSeed(); }

void Lv2Ui::InstanceSeedOfPlugin::setSeed (std::uint64_t newSeed)
{
    // The model keeps the seed too, for the history's steps.
    model.getEdits().asOneStep (
        [&]
        {
            // Both calls belong to one history step, so a single undo covers the change. The
            // instance is set directly because getSeed reads from it, not from the model.
            model.setSeed (newSeed);
            instance.setSeed (newSeed);
        });
}

void Lv2Ui::InstanceSeedOfPlugin::rollSeed() { setSeed (freshSeed()); }

//==============================================================================
Lv2Ui* Lv2Ui::create (LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                      const LV2_Feature* const* features)
{
    HostFeatures host;
    host.write = write;
    host.controller = controller;
    host.parent = featureData (features, LV2_UI__parent);
    host.instance = static_cast<Lv2Instance*> (featureData (features, LV2_INSTANCE_ACCESS_URI));
    host.resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
    host.touch = static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch));
    // Without the map feature floatProtocol stays 0, and portEvent then accepts protocol 0 alone.
    if (const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map)))
        host.floatProtocol = map->map (map->handle, LV2_UI__floatProtocol);

    // Checked before anything is built, so a refusal leaves nothing to release. The write function
    // is required because writeToPort calls it without a test; resize and touch are tested where
    // they are used.
    if (write == nullptr || widget == nullptr || host.parent == nullptr || host.instance == nullptr)
        return nullptr;
    return new Lv2Ui (host, widget);
}

// The members' order matters: messages starts JUCE before the model and editor exist and, being
// destroyed last of them, ends it after they are gone. The seed needs the model, and the editor
// needs both.
Lv2Ui::Lv2Ui (const HostFeatures& features, LV2UI_Widget* widget)
    : host (features),
      instance (*features.instance),
      seed (instance, model),
      editor (model, instance.getDisplayState(), seed, &instance.getGestureKeyboard())
{
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        // Index i stands for the port firstParameter + i everywhere in this class, so both arrays
        // follow the host order.
        parameters[i] = model.parameters.getParameter (kParametersInHostOrder[i]);
        plainValues[i] = model.parameters.getRawParameterValue (kParametersInHostOrder[i]);
    }

    // The model takes what the instance keeps (the seed as if it had changed); the ports' values
    // follow from the host.
    sharedSeed.instanceSide = ~instance.getSeed();
    // The window's own starting path counts as already known, so sendToInstance does not push it
    // over the one the instance keeps.
    sharedPresetPath.windowSide = model.presetManager.getPresetPath().toStdString();
    followInstance();
    // Listening starts after the first followInstance, so that what it copies into the model is
    // not reported back as a change of the window.
    model.addListener (this);
    model.presetManager.addChangeListener (this);

    frame = std::make_unique<Frame> (editor, host.resize, host.parent);
    *widget = frame->getWindowHandle();

    showValuesThePortsDoNotShow();
}

Lv2Ui::~Lv2Ui()
{
    messages.makeThisTheMessageThread();
    // The frame goes while the editor still exists, since its destructor unregisters from the
    // editor.
    frame.reset();
    // A gesture the closing window cut short ends here; a change still on its way is sent now.
    for (std::size_t i = 0; i < grabbed.size(); ++i)
        if (grabbed[i])
            touch (i, false);
    sendToInstance();
    // The model and editor are destroyed after this body; without the removal, a late notification
    // from them could reach an object that is already half gone.
    model.presetManager.removeChangeListener (this);
    model.removeListener (this);
}

void Lv2Ui::portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t protocol, const void* buffer)
{
    // Only a single float for a parameter's port passes. With firstParameter at 9, port 8
    // (enabled) is ignored and port 11 becomes index 2.
    if ((protocol != 0 && protocol != host.floatProtocol) || size != sizeof (float) || buffer == nullptr
        || port < Port::firstParameter || port >= Port::firstParameter + kParameterCount)
        return;

    messages.makeThisTheMessageThread();
    const auto index = (std::size_t) (port - Port::firstParameter);
    // While the window holds the control, the host only echoes what the window sent before.
    if (grabbed[index])
        return;

    float value = 0.0f;
    // Copied bytewise, so the host's buffer needs no particular alignment. A NaN or infinity is
    // then dropped, and the control stays where it was.
    std::memcpy (&value, buffer, sizeof (value));
    if (std::isfinite (value))
        showValue (index, value);
}

int Lv2Ui::idle()
{
    // Done before the messages run, so that input handled in this call already works on a state
    // the host has just restored.
    followInstance();
    messages.deliverPending();
    showValuesThePortsDoNotShow();
    return 0;
}

int Lv2Ui::resize (int width, int height)
{
    messages.makeThisTheMessageThread();
    frame->resizeFromHost (width, height);
    return 0;
}

void Lv2Ui::showValue (std::size_t index, float plainValue)
{
    // setValueNotifyingHost calls audioProcessorParameterChanged before it returns, and the flag
    // makes that callback write nothing to the port.
    const juce::ScopedValueSetter<bool> fromHost (showingHostValue, true);
    auto& parameter = *parameters[index];
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

void Lv2Ui::writeToPort (std::size_t index, float plainValue)
{
    // Protocol 0 means one plain float, so the value goes out in the parameter's own range, not as
    // 0 to 1.
    host.write (host.controller, Port::firstParameter + (std::uint32_t) index, sizeof (float), 0, &plainValue);
}

void Lv2Ui::touch (std::size_t index, bool grab)
{
    // Noted even when the host has no ui:touch, because portEvent relies on it to ignore echoes
    // during a gesture.
    grabbed[index] = grab;
    if (host.touch != nullptr && host.touch->touch != nullptr)
        host.touch->touch (host.touch->handle, Port::firstParameter + (std::uint32_t) index, grab);
}

int Lv2Ui::indexOfParameter (int parameterIndex) const
{
    // JUCE numbers the model's parameters in its own order, so the port's index has to be searched
    // for; -1 means the parameter has no port.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getParameterIndex() == parameterIndex)
            return (int) i;
    return -1;
}

void Lv2Ui::followInstance()
{
    if (const auto instanceSeed = instance.getSeed(); instanceSeed != sharedSeed.instanceSide)
    {
        // Both sides are noted before the model changes. If they were 5 and the instance now has
        // 9, they become 9 first, so a sendToInstance called by the model's change finds 9 equal
        // to 9 and sends nothing.
        sharedSeed = { instanceSeed, instanceSeed };
        model.setSeed (instanceSeed);
    }

    if (auto path = instance.getPresetPath(); path != sharedPresetPath.instanceSide)
    {
        // Noted even if the path is then refused, so that the same text is not examined again at
        // every idle call.
        sharedPresetPath.instanceSide = std::move (path);
        // A path that is empty, or not a file's, leaves the window's as it is, as a restored host state does.
        if (const auto text = textOf (sharedPresetPath.instanceSide);
            text.has_value() && isAbsolutePathOnThisPlatform (*text))
        {
            sharedPresetPath.windowSide = sharedPresetPath.instanceSide;
            model.presetManager.setPresetPath (*text);
        }
    }

    if (auto document = instance.getCompareDocument(); document != sharedCompare.instanceSide)
    {
        sharedCompare.instanceSide = std::move (document);
        const auto text = textOf (sharedCompare.instanceSide);
        model.getEdits().restoreCompareSetting (text.has_value() ? readCompareDocument (*text) : std::nullopt);
        // The model may write the setting differently from the text it was given, so its own
        // version is noted; otherwise the next sendToInstance would take the difference for a
        // change made in the window.
        sharedCompare.windowSide = compareDocumentOfWindow();
    }
}

void Lv2Ui::sendToInstance()
{
    if (const auto windowSeed = model.getSeed(); windowSeed != sharedSeed.windowSide)
    {
        // Noting the instance's side as well keeps the next followInstance from bringing the
        // window's own change back as news.
        sharedSeed = { windowSeed, windowSeed };
        instance.setSeed (windowSeed);
    }

    if (auto path = model.presetManager.getPresetPath().toStdString(); path != sharedPresetPath.windowSide)
    {
        sharedPresetPath = { path, path };
        instance.setPresetPath (path);
    }

    if (auto document = compareDocumentOfWindow(); document != sharedCompare.windowSide)
    {
        sharedCompare = { document, document };
        instance.setCompareDocument (document);
    }
}

std::string Lv2Ui::compareDocumentOfWindow()
{
    const auto compare = model.getEdits().getCompareSetting();
    // Empty text stands for no setting aside, so clearing the setting is also a difference that
    // sendToInstance passes on.
    return compare.has_value() ? writeCompareDocument (*compare).toStdString() : std::string();
}

void Lv2Ui::showValuesThePortsDoNotShow()
{
    if (const auto values = instance.takeValuesThePortsDoNotShow())
    {
        for (std::size_t i = 0; i < values->size(); ++i)
        {
            // showValue suppresses the write to the port, so the port is written separately to
            // make the host's value match.
            showValue (i, (*values)[i]);
            writeToPort (i, (*values)[i]);
        }
    }
}

void Lv2Ui::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    if (showingHostValue)
        return;
    // The callback's float is normalised, so the plain value for the port is loaded from the
    // parameter's raw value instead.
    if (const auto index = indexOfParameter (parameterIndex); index >= 0)
        writeToPort ((std::size_t) index, plainValues[(std::size_t) index]->load());
}

void Lv2Ui::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // Together with the test in the gesture's end, this pairs each grab with one release, even if
    // a begin or an end is repeated.
    if (const auto index = indexOfParameter (parameterIndex); index >= 0 && ! grabbed[(std::size_t) index])
        touch ((std::size_t) index, true);
}

void Lv2Ui::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (const auto index = indexOfParameter (parameterIndex); index >= 0 && grabbed[(std::size_t) index])
        touch ((std::size_t) index, false);
}

// A switch or copy of A/B compare, a seed, and their undo and redo.
void Lv2Ui::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) { sendToInstance(); }

// The preset path changed.
void Lv2Ui::changeListenerCallback (juce::ChangeBroadcaster*) { sendToInstance(); }

//==============================================================================
const LV2UI_Descriptor& uiDescriptor()
{
    // This is the host's way to resize the window, the reverse of the resize feature that
    // fitEditor calls. The handle is null because the host passes the UI's own handle.
    static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle ui, int width, int height)
                                       { return static_cast<Lv2Ui*> (ui)->resize (width, height); } };
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle ui) { return static_cast<Lv2Ui*> (ui)->idle(); } };

    // Static, like the two interfaces above, so the pointers handed to the host stay valid after
    // the call. The cleanup entry deletes the object that create returned.
    static const LV2UI_Descriptor descriptor {
        kUiUri,
        [] (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            if (pluginUri == nullptr || std::string_view (pluginUri) != kPluginUri)
                return nullptr;
            return Lv2Ui::create (write, controller, widget, features);
        },
        [] (LV2UI_Handle ui) { delete static_cast<Lv2Ui*> (ui); },
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        { static_cast<Lv2Ui*> (ui)->portEvent (port, size, protocol, buffer); },
        [] (const char* uri) -> const void*
        {
            const std::string_view asked (uri);
            if (asked == LV2_UI__idleInterface)
                return &idle;
            if (asked == LV2_UI__resize)
                return &resize;
            return nullptr;
        },
    };
    return descriptor;
}
} // namespace vandrell::lv2
