// Reads the built module's VST3 factory the way a host's scanner does: through the exported entry
// points and the SDK's factory interfaces, with no JUCE hosting layer in between.
#include "host/BundlePaths.h"

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
using namespace Steinberg;

// One row per class, in the factory's own order: the tests use a class index as the index into
// this table. `cid` and `bytes` spell the same identifier twice, so a change to one needs the
// matching change to the other.
struct ExpectedClass
{
    const char* category;
    const char* cid; // the identifier as hosts print it
    // Windows keeps the first four bytes as a little-endian 32-bit number and the next four as two
    // 16-bit ones: ABCDEF01 is stored as 01 EF CD AB, and 9182 FAEB as 82 91 EB FA. The last eight
    // bytes have the same order on both platforms.
    std::array<unsigned char, 16> bytes; // the identifier as this platform stores it
};

// JUCE 7.0.5 registers the component and the controller, and no compatibility class.
const ExpectedClass expectedClasses[]
{
#if JUCE_WINDOWS
    { "Audio Module Class",
      "ABCDEF019182FAEB5644524C71626C32",
      { 0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA, 0x56, 0x44, 0x52, 0x4C, 0x71, 0x62, 0x6C, 0x32 } },
        { "Component Controller Class",
          "ABCDEF011234ABCD5644524C71626C32",
          { 0x01, 0xEF, 0xCD, 0xAB, 0x34, 0x12, 0xCD, 0xAB, 0x56, 0x44, 0x52, 0x4C, 0x71, 0x62, 0x6C, 0x32 } },
#else
    { "Audio Module Class",
      "ABCDEF019182FAEB5644524C71626C32",
      { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x56, 0x44, 0x52, 0x4C, 0x71, 0x62, 0x6C, 0x32 } },
        { "Component Controller Class",
          "ABCDEF011234ABCD5644524C71626C32",
          { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x56, 0x44, 0x52, 0x4C, 0x71, 0x62, 0x6C, 0x32 } },
#endif
};

#if JUCE_WINDOWS
// `GetPluginFactory` hands out the factory; the other two bracket its use, one called before it
// and one after. `Vst3Module` looks up the same names, so the two places have to agree.
const char* const entryPoints[] { "GetPluginFactory", "InitDll", "ExitDll" };
#else
const char* const entryPoints[] { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
#endif

// Reads up to the terminating zero, so the text must have one. The cast is there because the SDK
// and JUCE may name their 16-bit character types differently.
juce::String fromUtf16 (const char16* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// Sixteen bytes print as 32 hex digits, and the 33rd character holds the terminator. The SDK's
// conversion takes the platform's byte order into account, so 01 EF CD AB on Windows and AB CD EF
// 01 elsewhere both read ABCDEF01.
juce::String cidText (const TUID cid)
{
    char8 text[33] {};
    FUID::fromTUID (cid).toString (text);
    return text;
}

// Opens the module and enters it as a host must before asking for the factory, and leaves it after.
class Vst3Module
{
public:
    // Nothing is thrown or asserted here: a step that fails leaves `entered` false or `factory`
    // null, and the fixture's `SetUp` turns that into a test failure.
    Vst3Module()
    {
        if (! library.open (quobble::test::vst3Module().getFullPathName()))
            return;

#if JUCE_WINDOWS
        if (auto* initDll = reinterpret_cast<bool (*)()> (library.getFunction ("InitDll")))
            entered = initDll();
#else
        // Unlike the Windows entry point, this one takes an argument: the native handle of the
        // library that was just opened.
        if (auto* moduleEntry = reinterpret_cast<bool (*) (void*)> (library.getFunction ("ModuleEntry")))
            entered = moduleEntry (library.getNativeHandle());
#endif

        // The factory comes with a reference that belongs to the caller; the destructor gives it
        // back.
        if (auto* getFactory = reinterpret_cast<GetFactoryProc> (library.getFunction ("GetPluginFactory")))
            factory = getFactory();
    }

    // The order matters: the factory's code lives in the module, so it is released before the
    // module is left, and the exit function is called only if the entry function succeeded.
    // `library` is a member, so it is closed only after this body has run.
    ~Vst3Module()
    {
        if (factory != nullptr)
            factory->release();

        if (! entered)
            return;

#if JUCE_WINDOWS
        if (auto* exitDll = reinterpret_cast<bool (*)()> (library.getFunction ("ExitDll")))
            exitDll();
#else
        if (auto* moduleExit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit")))
            moduleExit();
#endif
    }

    // Asks the factory for one of its newer interfaces, and returns null if there is no factory or
    // it does not support the interface. A successful query adds a reference, so the caller must
    // release the result.
    template <typename Interface>
    Interface* query() const
    {
        void* result = nullptr;
        if (factory == nullptr || factory->queryInterface (Interface::iid, &result) != kResultOk)
            return nullptr;
        return static_cast<Interface*> (result);
    }

    juce::DynamicLibrary library;
    IPluginFactory* factory = nullptr;
    bool entered = false;
};

// The same query for any SDK object, with null allowed as input. A result that is not null carries
// its own reference, separate from the one held on `object`, and needs its own release.
template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

// A component and its edit controller made from the factory and connected to each other, as a
// validator or a host sets them up before looking at the controller.
class ConnectedInstance
{
public:
    // Relies on class 0 being the component and class 1 the controller, the order that
    // `ListsTheComponentThenTheController` checks. Any early return leaves `connected` false,
    // which a test must assert before it uses the pointers; the destructor handles whatever was
    // made by then.
    explicit ConnectedInstance (IPluginFactory& factory)
    {
        PClassInfo componentClass {}, controllerClass {};
        if (factory.getClassInfo (0, &componentClass) != kResultOk
            || factory.getClassInfo (1, &controllerClass) != kResultOk)
            return;

        void* object = nullptr;
        if (factory.createInstance (componentClass.cid, Vst::IComponent::iid, &object) == kResultOk)
            component = static_cast<Vst::IComponent*> (object);
        object = nullptr;
        if (factory.createInstance (controllerClass.cid, Vst::IEditController::iid, &object) == kResultOk)
            controller = static_cast<Vst::IEditController*> (object);
        // The chain stops at the first failure, so nothing is initialized unless both objects
        // exist, and the controller only after the component has succeeded.
        if (component == nullptr || controller == nullptr || component->initialize (nullptr) != kResultOk
            || controller->initialize (nullptr) != kResultOk)
            return;

        componentConnection = queryFrom<Vst::IConnectionPoint> (component);
        controllerConnection = queryFrom<Vst::IConnectionPoint> (controller);
        // Each side has to be told of the other, so there are two calls. The null checks come
        // first in the chain, which keeps `connect` from being called through a missing interface.
        connected = componentConnection != nullptr && controllerConnection != nullptr
                    && componentConnection->connect (controllerConnection) == kResultOk
                    && controllerConnection->connect (componentConnection) == kResultOk;
    }

    // Undoes the set-up backwards: disconnect while both ends still exist, drop the references
    // from the two queries, then terminate and release each object. It also runs when a failed
    // ASSERT leaves the test early, and before the fixture unloads the module, since instances are
    // local to a test body.
    ~ConnectedInstance()
    {
        if (connected)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }
        // Either pointer is null if the constructor returned early or the object lacks the
        // interface.
        for (auto* connection : { componentConnection, controllerConnection })
            if (connection != nullptr)
                connection->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    bool connected = false;
};

// GoogleTest makes a new fixture for each test, so each one opens and enters the module afresh. A
// failed ASSERT in `SetUp` keeps the test body from running, which is why the tests use
// `module.factory` without checking it.
class Vst3Factory : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.entered) << quobble::test::vst3Module().getFullPathName();
        ASSERT_NE (module.factory, nullptr);
    }

    Vst3Module module;
};
} // namespace

TEST_F (Vst3Factory, ModuleExportsTheEntryPointsOfItsPlatform)
{
    for (auto* name : entryPoints)
        EXPECT_NE (module.library.getFunction (name), nullptr) << name;
}

TEST_F (Vst3Factory, FactoryInfoNamesTheMakerWithUnicodeStrings)
{
    PFactoryInfo info {};
    ASSERT_EQ (module.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Vandrell");
    EXPECT_STREQ (info.url, "https://vandrell.com");
    EXPECT_STREQ (info.email, "");
    // Compared as a whole rather than masked, so an additional flag fails the test as well.
    EXPECT_EQ (info.flags, 0x10);
}

TEST_F (Vst3Factory, ListsTheComponentThenTheController)
{
    // Asserted before the loop because `i` also indexes `expectedClasses`: a third class would
    // otherwise be read past the end of the table.
    ASSERT_EQ (module.factory->countClasses(), (int32) std::size (expectedClasses));

    for (int32 i = 0; i < module.factory->countClasses(); ++i)
    {
        const auto& expected = expectedClasses[i];
        PClassInfo info {};
        ASSERT_EQ (module.factory->getClassInfo (i, &info), kResultOk);
        EXPECT_STREQ (info.category, expected.category) << i;
        EXPECT_STREQ (info.name, "Quobble v2") << i;
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF) << i;
        EXPECT_EQ (cidText (info.cid), expected.cid) << i;
        // The text above went through the SDK's conversion; this compares the sixteen bytes as
        // they lie in memory, byte order included.
        EXPECT_EQ (std::memcmp (info.cid, expected.bytes.data(), 16), 0) << expected.cid;
    }
}

TEST_F (Vst3Factory, ClassInfo2CarriesSubCategoryVendorAndVersions)
{
    // Null when the factory implements only the first version of the interface. The reference
    // taken here is released after the loop.
    auto* factory2 = module.query<IPluginFactory2>();
    ASSERT_NE (factory2, nullptr);

    for (int32 i = 0; i < factory2->countClasses(); ++i)
    {
        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        EXPECT_EQ (cidText (info.cid), expectedClasses[i].cid) << i;
        EXPECT_STREQ (info.category, expectedClasses[i].category) << i;
        EXPECT_STREQ (info.name, "Quobble v2") << i;
        EXPECT_EQ (info.classFlags, 0u) << i;
        EXPECT_STREQ (info.subCategories, "Fx") << i;
        EXPECT_STREQ (info.vendor, "Vandrell") << i;
        EXPECT_STREQ (info.version, QUOBBLE_VERSION) << i;
        // The SDK release JUCE carries (7.0.5: "VST 3.7.2").
        EXPECT_STREQ (info.sdkVersion, kVstVersionString) << i;
    }

    factory2->release();
}

TEST_F (Vst3Factory, UnicodeClassInfoMatchesTheAsciiOne)
{
    auto* factory3 = module.query<IPluginFactory3>();
    ASSERT_NE (factory3, nullptr);

    for (int32 i = 0; i < factory3->countClasses(); ++i)
    {
        PClassInfoW info {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &info), kResultOk);
        EXPECT_EQ (cidText (info.cid), expectedClasses[i].cid) << i;
        EXPECT_STREQ (info.category, expectedClasses[i].category) << i;
        // Only some fields of this structure are 16-bit: name, vendor and both versions need
        // converting, while category and subcategories stay 8-bit and are compared directly.
        EXPECT_EQ (fromUtf16 (info.name), "Quobble v2") << i;
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF) << i;
        EXPECT_EQ (info.classFlags, 0u) << i;
        EXPECT_STREQ (info.subCategories, "Fx") << i;
        EXPECT_EQ (fromUtf16 (info.vendor), "Vandrell") << i;
        EXPECT_EQ (fromUtf16 (info.version), QUOBBLE_VERSION) << i;
        EXPECT_EQ (fromUtf16 (info.sdkVersion), kVstVersionString) << i;
    }

    factory3->release();
}

TEST_F (Vst3Factory, ControllerNamesTheOnlyProgramAndHasNoProgramChangeParameter)
{
    ConnectedInstance instance (*module.factory);
    ASSERT_TRUE (instance.connected);

    // Steinberg's validator fails a program list whose only program has no name.
    auto* units = queryFrom<Vst::IUnitInfo> (instance.controller);
    ASSERT_NE (units, nullptr);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    ASSERT_EQ (list.programCount, 1);
    Vst::String128 name {};
    // The list is addressed by the id it reported, not by its index; the 0 is the program's index
    // within that list.
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultOk);
    EXPECT_EQ (fromUtf16 (name), "Default");
    units->release();

    // The fifteen parameters and the wrapper's bypass; a single program needs no program changes.
    ASSERT_EQ (instance.controller->getParameterCount(), 16);
    for (int32 i = 0; i < instance.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (instance.controller->getParameterInfo (i, info), kResultOk);
        EXPECT_EQ (info.flags & Vst::ParameterInfo::kIsProgramChange, 0) << i;
        // Checks both directions at once: parameters 0 to 14 must not be marked as bypass, and
        // parameter 15, the last of the sixteen, must be.
        EXPECT_EQ ((info.flags & Vst::ParameterInfo::kIsBypass) != 0, i == 15) << i;
    }
}

// An effect that notes play: a stereo audio input and output, one note input of 16 channels that
// is on unless the host turns it off, no note output, and no MIDI controller mapped to a
// parameter (only notes are read, so the controller keeps its sixteen parameters).
TEST_F (Vst3Factory, ComponentTakesNotesAndMakesNone)
{
    ConnectedInstance instance (*module.factory);
    ASSERT_TRUE (instance.connected);
    auto& component = *instance.component;

    EXPECT_EQ (component.getBusCount (Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kAudio, Vst::kOutput), 1);
    ASSERT_EQ (component.getBusCount (Vst::kEvent, Vst::kInput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kOutput), 0);

    Vst::BusInfo info {};
    ASSERT_EQ (component.getBusInfo (Vst::kEvent, Vst::kInput, 0, info), kResultTrue);
    EXPECT_EQ (info.mediaType, Vst::kEvent);
    EXPECT_EQ (info.direction, Vst::kInput);
    EXPECT_EQ (info.busType, Vst::kMain);
    EXPECT_EQ (info.channelCount, 16);
    EXPECT_EQ (info.flags, (uint32) Vst::BusInfo::kDefaultActive);
    EXPECT_EQ (fromUtf16 (info.name), "MIDI Input");
    // Both calls ask for one bus past the end: output 0 where there are none, and input 1 where
    // the only input is 0. They come last because they reuse `info`.
    EXPECT_NE (component.getBusInfo (Vst::kEvent, Vst::kOutput, 0, info), kResultTrue);
    EXPECT_NE (component.getBusInfo (Vst::kEvent, Vst::kInput, 1, info), kResultTrue);

    auto* mapping = queryFrom<Vst::IMidiMapping> (instance.controller);
    ASSERT_NE (mapping, nullptr);
    // A sample of controllers and channels rather than the full range, with the first and last of
    // each: MIDI controllers run from 0 to 127 and channels from 0 to 15. 128 and 129 lie beyond
    // the MIDI controllers and must be unmapped too.
    for (const Vst::CtrlNumber controller : { 0, 1, 7, 64, 120, 123, 127, 128, 129 })
        for (const int16 channel : { 0, 9, 15 })
        {
            // The starting value has no meaning; only the returned result is checked.
            Vst::ParamID id = 12345;
            EXPECT_EQ (mapping->getMidiControllerAssignment (0, channel, controller, id), kResultFalse)
                << "controller " << controller << ", channel " << channel;
        }
    mapping->release();
    EXPECT_EQ (instance.controller->getParameterCount(), 16);
}
