// The LV2 bundle's description as hosts read it, through lilv: every port against the parameter
// table and the port layout, the window's description, and the factory presets against their files.
// Only the Turtle files are read; the binary is never loaded.

#include "identity/ProductIdentity.h"
#include "lv2/Lv2Ports.h"
#include "parameters/ParameterFactory.h"
#include "presets/PresetFormat.h"
#include "presets/PresetManager.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace lv2 = vandrell::lv2;
using vandrell::ParameterKind;
using vandrell::ParameterSpec;
using vandrell::ParameterUnit;

const std::string rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
const std::string rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
const std::string rdfsRange = "http://www.w3.org/2000/01/rdf-schema#range";
// A namespace rather than a term: the tests append the term, as in doap + "release".
const std::string doap = "http://usefulinc.com/ns/doap#";
const std::string foafMbox = "http://xmlns.com/foaf/0.1/mbox";

// URIs to numbers, as a host maps them for the plug-in.
class UridMap
{
public:
    // Gives a URI the same number each time, by linear search. Numbers start at 1 because LV2
    // reserves 0 for "no URID": the first new URI gets 1, the second 2.
    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    // The handle is this object's address, so a copied or moved map would still carry a feature
    // that calls the old one. The lambda captures nothing, which lets it convert to the C function
    // pointer LV2 expects.
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri)
                           { return static_cast<UridMap*> (handle)->map (uri); } };

private:
    // The URI at position i has the number i + 1. Entries are never removed or reordered, or
    // numbers already handed out would change their meaning.
    std::vector<std::string> uris;
};

// For nodes that lilv hands over to the caller, such as names and the results of lilv_world_get.
// Nodes it only lends, such as port symbols and the plug-in's URI, must not be wrapped, or they
// would be freed twice.
struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

// Frees the collection with the nodes in it, so text has to be copied out first, as texts() does.
struct NodesDeleter
{
    void operator() (LilvNodes* nodes) const { lilv_nodes_free (nodes); }
};
using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;

struct StateDeleter
{
    void operator() (LilvState* state) const { lilv_state_free (state); }
};

// Copies the text of each node, so the result outlives the collection. As a set it ignores the
// order of statements, and comparing it with an expected set also finds values too many. An empty
// collection gives an empty set, which is how tests see that something is absent.
std::set<std::string> texts (const LilvNodes* nodes)
{
    std::set<std::string> result;
    LILV_FOREACH (nodes, i, nodes)
    result.insert (lilv_node_as_string (lilv_nodes_get (nodes, i)));
    return result;
}

// The factory preset files read on their own: every PARAM by its ID, and the table's default for a
// parameter that a file of an earlier release lacks.
std::map<std::string, float> valuesInPresetFile (const juce::File& file)
{
    std::map<std::string, float> values;
    // The defaults go in first so that the file's own values overwrite them below.
    for (const auto& spec : vandrell::pluginParameterSpecs())
        values[spec.id.toStdString()] = spec.defaultValue;
    const auto document = juce::XmlDocument::parse (file);
    // An empty map rather than the defaults: a file that cannot be read must not pass for one that
    // holds default values.
    if (document == nullptr || document->getChildByName ("Parameters") == nullptr)
        return {};
    // An ID that the table lacks adds an entry of its own, so the comparison with a preset's ports
    // then fails. The cast to float gives the values the type that the ports carry.
    for (const auto* element : document->getChildByName ("Parameters")->getChildIterator())
        values[element->getStringAttribute ("id").toStdString()] = (float) element->getDoubleAttribute ("value");
    return values;
}

// The bundle's two plug-ins: the released one, with the ports of 2.1 and no MIDI input, and the one
// that also takes notes.
struct Variant
{
    const char* uri;
    const char* name;
    // Decides how many ports the fixture expects and whether the notes' input may exist.
    bool takesNotes;
};

// Test names show the URI, not the bytes.
void PrintTo (const Variant& variant, std::ostream* out) { *out << variant.uri; }

// Each entry is one run of every test below.
const Variant variants[] { { lv2::kPluginUri, "Quobble v2", false },
                           { lv2::kNotesPluginUri, "Quobble v2 Notes", true } };

// Loads the bundle once for the whole suite and looks the plug-in under test up again before each
// test. The helpers wrap lilv's queries so that results come back as plain strings and numbers,
// with the nodes freed on the way. World and plug-in are static because the suite's set-up and the
// static helpers use them without an instance.
class Lv2Description : public testing::TestWithParam<Variant>
{
protected:
    static void SetUpTestSuite()
    {
        // Only the one bundle is loaded into this world, so LV2 plug-ins installed on the machine
        // cannot affect the results.
        world = lilv_world_new();
        const auto bundleUri = std::string ("file://") + QUOBBLE_LV2_BUNDLE + "/";
        Node bundle { lilv_new_uri (world, bundleUri.c_str()) };
        lilv_world_load_bundle (world, bundle.get());
        for (const auto& variant : variants)
        {
            Node uri { lilv_new_uri (world, variant.uri) };
            // A plug-in that is not found is passed over here; SetUp() reports it by name for the
            // tests concerned.
            const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri.get());
            // lilv reads a plug-in's files when a plug-in query first needs them; the tests that ask
            // the world directly would otherwise depend on the order they run in.
            if (found != nullptr)
                lilv_world_load_resource (world, lilv_plugin_get_uri (found));
        }
    }

    static void TearDownTestSuite()
    {
        // The plug-in belongs to the world and goes with it, so both pointers are cleared.
        lilv_world_free (world);
        world = nullptr;
        plugin = nullptr;
    }

    void SetUp() override
    {
        Node uri { lilv_new_uri (world, GetParam().uri) };
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri.get());
        // A fatal failure in SetUp() keeps the test's body from running, so the tests use the
        // plug-in without checking it again.
        ASSERT_NE (plugin, nullptr) << "no " << GetParam().uri << " in " << QUOBBLE_LV2_BUNDLE;
    }

    static const char* pluginUri() { return GetParam().uri; }
    // The ports the plug-in has: all of the layout, or all but the notes' input.
    static std::uint32_t portCount() { return GetParam().takesNotes ? lv2::portCount : lv2::noteInput; }

    // The caller owns the node. In uri (x).get() as an argument the temporary lives until the
    // whole expression is done; a pointer stored from it would dangle in the next statement.
    static Node uri (const std::string& text) { return Node (lilv_new_uri (world, text.c_str())); }

    // Every object of (subject, predicate) in the loaded description.
    static std::set<std::string> objects (const std::string& subject, const std::string& predicate)
    {
        const auto s = uri (subject);
        const auto p = uri (predicate);
        // The null object is a wildcard. The collection is a temporary that lives until texts()
        // has copied its strings.
        return texts (Nodes (lilv_world_find_nodes (world, s.get(), p.get(), nullptr)).get());
    }

    // For a subject that is at hand as a node, such as a maintainer or a release: it may be a
    // blank node, which has no URI to look it up by.
    static std::set<std::string> objects (const LilvNode* subject, const std::string& predicate)
    {
        const auto p = uri (predicate);
        return texts (Nodes (lilv_world_find_nodes (world, subject, p.get(), nullptr)).get());
    }

    // Empty when the statement is missing or its object is no number. An empty optional equals no
    // float, so EXPECT_EQ against a number then fails instead of comparing with a made-up zero.
    static std::optional<float> numberOf (const std::string& subject, const std::string& predicate)
    {
        const auto s = uri (subject);
        const auto p = uri (predicate);
        const Node value { lilv_world_get (world, s.get(), p.get(), nullptr) };
        // Turtle reads 3 as an integer and 3.0 as a decimal; both are accepted and come back as
        // float.
        if (value == nullptr || ! (lilv_node_is_float (value.get()) || lilv_node_is_int (value.get())))
            return std::nullopt;
        return lilv_node_as_float (value.get());
    }

    // The port belongs to the plug-in and is not freed. Past the last index the result is null,
    // which the test of the atom inputs uses to show that a port does not exist.
    static const LilvPort* port (std::uint32_t index) { return lilv_plugin_get_port_by_index (plugin, index); }

    // Asks for the port's RDF class, such as input or audio; portHas() asks for its
    // lv2:portProperty values, such as optional or integer. A URI given to the wrong one of the
    // two simply yields false.
    static bool portIs (std::uint32_t index, const std::string& classUri)
    {
        return lilv_port_is_a (plugin, port (index), uri (classUri).get());
    }

    static bool portHas (std::uint32_t index, const std::string& propertyUri)
    {
        return lilv_port_has_property (plugin, port (index), uri (propertyUri).get());
    }

    static std::set<std::string> portValues (std::uint32_t index, const std::string& predicate)
    {
        return texts (Nodes (lilv_port_get_value (plugin, port (index), uri (predicate).get())).get());
    }

    static inline LilvWorld* world = nullptr;
    // Borrowed from the world, and set by SetUp() to the variant of the running test.
    static inline const LilvPlugin* plugin = nullptr;
};

TEST_P (Lv2Description, ThePluginIsAVerifiedDelayOfThisVersionByVandrellWithoutAnEmailAddress)
{
    EXPECT_TRUE (lilv_plugin_verify (plugin));
    const Node name { lilv_plugin_get_name (plugin) };
    EXPECT_STREQ (lilv_node_as_string (name.get()), GetParam().name);
    // The exact set of classes: a further class on the plug-in fails as much as a missing one.
    EXPECT_EQ (objects (pluginUri(), rdfType), (std::set<std::string> { LV2_CORE__Plugin, LV2_CORE__DelayPlugin }));

    const Node author { lilv_plugin_get_author_name (plugin) };
    const Node homepage { lilv_plugin_get_author_homepage (plugin) };
    const Node email { lilv_plugin_get_author_email (plugin) };
    ASSERT_NE (author, nullptr);
    ASSERT_NE (homepage, nullptr);
    EXPECT_STREQ (lilv_node_as_string (author.get()), "Vandrell");
    EXPECT_STREQ (lilv_node_as_uri (homepage.get()), "https://vandrell.com");
    EXPECT_EQ (email, nullptr);
    // Fetched as a node because the mailbox is looked up on the maintainer itself. The author's
    // email above is lilv's own reading; the two checks below search the statements directly.
    const Node maintainer { lilv_world_get (world, lilv_plugin_get_uri (plugin), uri (doap + "maintainer").get(),
                                            nullptr) };
    ASSERT_NE (maintainer, nullptr);
    EXPECT_TRUE (objects (maintainer.get(), foafMbox).empty());
    EXPECT_TRUE (objects (pluginUri(), foafMbox).empty());

    // For version 2.3.4 these have to be 3 and 4. The cast matches the float that numberOf()
    // returns for integers too.
    EXPECT_EQ (numberOf (pluginUri(), LV2_CORE__minorVersion), (float) QUOBBLE_VERSION_MINOR);
    EXPECT_EQ (numberOf (pluginUri(), LV2_CORE__microVersion), (float) QUOBBLE_VERSION_PATCH);
    const auto releases = objects (pluginUri(), doap + "release");
    // With a single release, the lilv_world_get below has no choice between several.
    ASSERT_EQ (releases.size(), 1u);
    const Node release { lilv_world_get (world, lilv_plugin_get_uri (plugin), uri (doap + "release").get(), nullptr) };
    EXPECT_EQ (objects (release.get(), doap + "revision"), (std::set<std::string> { QUOBBLE_VERSION }));
}

// The instance runs without any feature (as lv2apply hosts it), and takes urid:map and the
// maximum block length where a host offers them.
TEST_P (Lv2Description, ThePluginRequiresNoFeatureAndOffersItsState)
{
    EXPECT_TRUE (texts (Nodes (lilv_plugin_get_required_features (plugin)).get()).empty());
    // Compared as a whole, so a feature that is added to the description has to be added here as
    // well.
    EXPECT_EQ (texts (Nodes (lilv_plugin_get_optional_features (plugin)).get()),
               (std::set<std::string> { LV2_CORE__hardRTCapable, LV2_URID__map, LV2_OPTIONS__options }));
    EXPECT_EQ (objects (pluginUri(), LV2_OPTIONS__supportedOption),
               (std::set<std::string> { LV2_BUF_SIZE__maxBlockLength }));
    EXPECT_EQ (texts (Nodes (lilv_plugin_get_extension_data (plugin)).get()),
               (std::set<std::string> { LV2_STATE__interface }));
    // lilv only lends the library's URI; the duplicate is what the Node may own and free.
    const Node binary { lilv_node_duplicate (lilv_plugin_get_library_uri (plugin)) };
    // Turns the file URI into a path in memory that lilv allocates, which is why it goes back
    // through lilv_free. The comparison is of text, so the two paths must be spelled alike.
    char* path = lilv_file_uri_parse (lilv_node_as_uri (binary.get()), nullptr);
    EXPECT_STREQ (path, QUOBBLE_LV2_BINARY);
    lilv_free (path);
}

TEST_P (Lv2Description, ThePortsAreThoseOfThePortLayout)
{
    // The count together with the loop shows that the indices run from 0 without a gap and that no
    // port follows the layout's last one.
    EXPECT_EQ (lilv_plugin_get_num_ports (plugin), portCount());
    for (std::uint32_t i = 0; i < portCount(); ++i)
    {
        ASSERT_NE (port (i), nullptr) << i;
        EXPECT_EQ (lilv_port_get_index (plugin, port (i)), i);
    }
}

// Sessions of the 2.1 interface name these by index: they keep their places and meanings.
TEST_P (Lv2Description, ThePortsOfThe21InterfaceKeepTheirPlacesAndAreOptional)
{
    const struct
    {
        lv2::Port index;
        const char* symbol;
        const char* kind;
        bool input;
        // Null where the port's designation is not checked.
        const char* designation;
    } cases[] = {
        { lv2::notification, lv2::kNotificationSymbol, LV2_ATOM__AtomPort, false, nullptr },
        { lv2::latency, lv2::kLatencySymbol, LV2_CORE__ControlPort, false, LV2_CORE__latency },
        { lv2::freeWheeling, lv2::kFreeWheelingSymbol, LV2_CORE__ControlPort, true, LV2_CORE__freeWheeling },
        { lv2::enabled, lv2::kEnabledSymbol, LV2_CORE__ControlPort, true, LV2_CORE__enabled },
    };
    // Written as numbers, in the order of the cases above: compared only with the enum, the test
    // would follow a renumbering that breaks saved sessions.
    const std::uint32_t placesIn21[] { 5, 6, 7, 8 };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.symbol);
        EXPECT_EQ ((std::uint32_t) c.index, placesIn21[i]);
        const auto* p = port (c.index);
        // The symbol is lent by the port, so unlike a port's name it is not freed.
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, p)), c.symbol);
        EXPECT_TRUE (lilv_port_is_a (plugin, p, uri (c.kind).get()));
        EXPECT_TRUE (lilv_port_is_a (plugin, p, uri (c.input ? LV2_CORE__InputPort : LV2_CORE__OutputPort).get()));
        EXPECT_TRUE (lilv_port_has_property (plugin, p, uri (LV2_CORE__connectionOptional).get()));
        if (c.designation != nullptr)
        {
            const auto* designation = lilv_port_get (plugin, p, uri (LV2_CORE__designation).get());
            ASSERT_NE (designation, nullptr);
            EXPECT_STREQ (lilv_node_as_uri (designation), c.designation);
            // lilv_port_get hands over its node. When the assertion above leaves the test there is
            // no node to free.
            lilv_node_free (const_cast<LilvNode*> (designation));
        }
    }
}

TEST_P (Lv2Description, TheAudioPortsAreAStereoPairInAndOutWhoseRightPortsAreOptional)
{
    const struct
    {
        lv2::Port index;
        bool input;
        const char* designation;
        bool optional;
    } cases[] = {
        { lv2::audioIn1, true, LV2_PORT_GROUPS__left, false },
        { lv2::audioIn2, true, LV2_PORT_GROUPS__right, true },
        { lv2::audioOut1, false, LV2_PORT_GROUPS__left, false },
        { lv2::audioOut2, false, LV2_PORT_GROUPS__right, true },
    };
    // Keyed by direction, true for input. Left and right in the same group insert the same URI, so
    // a proper pair leaves one entry per key.
    std::map<bool, std::set<std::string>> groups;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (lv2::kAudioPorts[c.index].symbol);
        const auto* p = port (c.index);
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, p)), lv2::kAudioPorts[c.index].symbol);
        const Node name { lilv_port_get_name (plugin, p) };
        EXPECT_STREQ (lilv_node_as_string (name.get()), lv2::kAudioPorts[c.index].name);
        EXPECT_TRUE (portIs (c.index, LV2_CORE__AudioPort));
        EXPECT_TRUE (portIs (c.index, c.input ? LV2_CORE__InputPort : LV2_CORE__OutputPort));
        // A port may have several classes, so having the right direction does not rule out the
        // opposite one.
        EXPECT_FALSE (portIs (c.index, c.input ? LV2_CORE__OutputPort : LV2_CORE__InputPort));
        EXPECT_EQ (portHas (c.index, LV2_CORE__connectionOptional), c.optional);
        EXPECT_EQ (portValues (c.index, LV2_CORE__designation), (std::set<std::string> { c.designation }));
        const auto group = portValues (c.index, LV2_PORT_GROUPS__group);
        // Exactly one group per port, which also makes reading the first element below valid.
        ASSERT_EQ (group.size(), 1u);
        groups[c.input].insert (*group.begin());
    }

    // One group each way, the plug-in's main input and output.
    ASSERT_EQ (groups[true].size(), 1u);
    ASSERT_EQ (groups[false].size(), 1u);
    const auto input = *groups[true].begin();
    const auto output = *groups[false].begin();
    EXPECT_NE (input, output);
    EXPECT_EQ (objects (input, rdfType),
               (std::set<std::string> { LV2_PORT_GROUPS__StereoGroup, LV2_PORT_GROUPS__InputGroup }));
    EXPECT_EQ (objects (output, rdfType),
               (std::set<std::string> { LV2_PORT_GROUPS__StereoGroup, LV2_PORT_GROUPS__OutputGroup }));
    // Ties the groups found through the ports to the plug-in: its main input and output must be
    // those two and no others.
    EXPECT_EQ (objects (pluginUri(), LV2_PORT_GROUPS__mainInput), (std::set<std::string> { input }));
    EXPECT_EQ (objects (pluginUri(), LV2_PORT_GROUPS__mainOutput), (std::set<std::string> { output }));

    // Group symbols share the ports' names.
    std::set<std::string> symbols;
    // All port symbols go in first; an insert that adds nothing below then reveals a clash, be it
    // with a port or between the two groups.
    for (std::uint32_t i = 0; i < portCount(); ++i)
        symbols.insert (lilv_node_as_string (lilv_port_get_symbol (plugin, port (i))));
    for (const auto& group : { input, output })
    {
        const auto symbol = objects (group, LV2_CORE__symbol);
        ASSERT_EQ (symbol.size(), 1u) << group;
        EXPECT_TRUE (symbols.insert (*symbol.begin()).second) << *symbol.begin();
    }
}

// Optional sequences in: `in` for the transport and the 2.1 properties, and, on the plug-in that
// takes notes, the notes on a port of their own, the only one that takes MIDI, as hosts ask where to
// send notes. (Ardour sends a port that takes MIDI only the track's MIDI, and on an audio track no
// time:Position either.) The released plug-in takes no MIDI at all: Ardour would no longer split
// its blocks at automation points, and its sessions would play otherwise.
TEST_P (Lv2Description, TheAtomInputsAreOptionalSequencesOfPositionsAndPatchMessagesAndOfNotes)
{
    const struct
    {
        std::uint32_t index;
        const char* symbol;
        // Compared as whole sets; an empty one means that the port must have no designation.
        std::set<std::string> supports, designations;
    } cases[] = {
        { lv2::control, lv2::kControlSymbol, { LV2_TIME__Position, LV2_PATCH__Message }, { LV2_CORE__control } },
        { lv2::noteInput, lv2::kNotesSymbol, { LV2_MIDI__MidiEvent }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.symbol);
        // Reached for the notes' port on the plug-in without notes, where portCount() equals that
        // port's index. The port must then be absent, and there is nothing more to ask about it.
        if (c.index >= portCount())
        {
            EXPECT_EQ (port (c.index), nullptr);
            continue;
        }
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, port (c.index))), c.symbol);
        EXPECT_TRUE (portIs (c.index, LV2_ATOM__AtomPort));
        EXPECT_TRUE (portIs (c.index, LV2_CORE__InputPort));
        EXPECT_TRUE (portHas (c.index, LV2_CORE__connectionOptional));
        EXPECT_EQ (portValues (c.index, LV2_ATOM__bufferType), (std::set<std::string> { LV2_ATOM__Sequence }));
        EXPECT_EQ (portValues (c.index, LV2_ATOM__supports), c.supports);
        EXPECT_EQ (portValues (c.index, LV2_CORE__designation), c.designations);
        const auto size = portValues (c.index, LV2_RESIZE_PORT__minimumSize);
        ASSERT_EQ (size.size(), 1u);
        // The size is in bytes and comes back as text, hence the conversion; more than 1024 is
        // fine.
        EXPECT_GE (std::stoi (*size.begin()), 1024);
    }
    const auto midi = uri (LV2_MIDI__MidiEvent);
    // Asks all ports, audio and control included. Without the notes' port, i never reaches its
    // index, so each port must answer no.
    for (std::uint32_t i = 0; i < portCount(); ++i)
        EXPECT_EQ (lilv_port_supports_event (plugin, port (i), midi.get()), i == lv2::noteInput) << "port " << i;
    // Without notes portCount() is the index of the notes' port itself, so the comparison is
    // false; with notes it is one more.
    EXPECT_EQ (portCount() > lv2::noteInput, GetParam().takesNotes);
    // After every port of the 2.1 interface, whose sessions name ports by index.
    EXPECT_EQ ((std::uint32_t) lv2::noteInput, lv2::portCount - 1);
}

// What a host shows for each kind of parameter: its unit and the values that have names.
struct Presentation
{
    // Empty when the port must declare no unit at all, which the test checks too.
    std::optional<std::string> unit;
    // Keyed by the port's value, so the comparison covers value and label and ignores the order in
    // which lilv lists the points.
    std::map<float, std::string> scalePoints;
};

Presentation expectedPresentation (const ParameterSpec& spec)
{
    // Comes before the unit is looked at: whatever unit a toggle has in the table, its port shows
    // Off and On and no unit.
    if (spec.kind == ParameterKind::toggle)
        return { std::nullopt, { { 0.0f, "Off" }, { 1.0f, "On" } } };
    switch (spec.unit)
    {
        case ParameterUnit::percent: return { LV2_UNITS__pc, {} };
        case ParameterUnit::semitone: return { LV2_UNITS__semitone12TET, {} };
        case ParameterUnit::tone:
            // Shown in percent like a plain percentage, but with names for both ends and the
            // middle, since the sign selects between LP and HP.
            return { LV2_UNITS__pc, { { -100.0f, "LP 100 %" }, { 0.0f, "Off" }, { 100.0f, "HP 100 %" } } };
        case ParameterUnit::text: return {};
        // Units without an expected presentation leave the switch and fail below. Listing them
        // instead of writing a default lets compilers that warn about unhandled enumerators point
        // here when one is added.
        case ParameterUnit::bipolarPercent:
        case ParameterUnit::hertz:
        case ParameterUnit::bipolarHertz:
        case ParameterUnit::decibel:
        case ParameterUnit::degree:
        case ParameterUnit::bipolarDegree:
        case ParameterUnit::speed:
        case ParameterUnit::millisecond:
        case ParameterUnit::interpolation: break;
    }
    // ADD_FAILURE rather than an assertion, because the fatal kind returns without a value and
    // fits only void functions.
    ADD_FAILURE() << spec.id << " has a unit this test does not know";
    return {};
}

TEST_P (Lv2Description, EachParameterIsAControlPortAsTheTableDescribesIt)
{
    const auto& specs = vandrell::pluginParameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        const auto& spec = specs[i];
        SCOPED_TRACE (spec.id);
        // The order of the table is the order of the ports, so inserting a parameter in its middle
        // shifts the index of each one after it.
        const auto index = (std::uint32_t) (lv2::firstParameter + i);
        const auto* p = port (index);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (juce::String (lilv_node_as_string (lilv_port_get_symbol (plugin, p))), spec.id);
        const Node name { lilv_port_get_name (plugin, p) };
        EXPECT_EQ (juce::String (lilv_node_as_string (name.get())), spec.name);
        EXPECT_TRUE (portIs (index, LV2_CORE__ControlPort));
        EXPECT_TRUE (portIs (index, LV2_CORE__InputPort));
        EXPECT_FALSE (portHas (index, LV2_CORE__connectionOptional));

        // lilv fills these with nodes that the caller owns, hence the three frees. A missing bound
        // leaves its pointer null.
        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (plugin, p, &defaultValue, &minimum, &maximum);
        ASSERT_TRUE (defaultValue != nullptr && minimum != nullptr && maximum != nullptr);
        // Exact equality of floats: the text in the Turtle file needs enough digits to read back
        // as the table's value.
        EXPECT_EQ (lilv_node_as_float (defaultValue), spec.defaultValue);
        EXPECT_EQ (lilv_node_as_float (minimum), spec.minimum);
        EXPECT_EQ (lilv_node_as_float (maximum), spec.maximum);
        lilv_node_free (defaultValue);
        lilv_node_free (minimum);
        lilv_node_free (maximum);

        // Compared in both directions, so a continuous parameter that is marked as integer fails
        // as well.
        EXPECT_EQ (portHas (index, LV2_CORE__integer), spec.kind == ParameterKind::integer);
        EXPECT_EQ (portHas (index, LV2_CORE__toggled), spec.kind == ParameterKind::toggle);
        // One step per whole number.
        const auto steps = portValues (index, "http://lv2plug.in/ns/ext/port-props#rangeSteps");
        // Both ends count: a range of 1 to 32 has 32 - 1 + 1 = 32 steps. Parameters of the other
        // kinds must declare none.
        if (spec.kind == ParameterKind::integer)
            EXPECT_EQ (steps, (std::set<std::string> { std::to_string ((int) (spec.maximum - spec.minimum) + 1) }));
        else
            EXPECT_TRUE (steps.empty());

        const auto expected = expectedPresentation (spec);
        const auto units = portValues (index, LV2_UNITS__unit);
        EXPECT_EQ (units,
                   expected.unit.has_value() ? std::set<std::string> { *expected.unit } : std::set<std::string> {});

        std::map<float, std::string> points;
        // Null when the port has no scale points; the map then stays empty, as most presentations
        // expect.
        if (auto* scalePoints = lilv_port_get_scale_points (plugin, p))
        {
            LILV_FOREACH (scale_points, j, scalePoints)
            {
                const auto* point = lilv_scale_points_get (scalePoints, j);
                // Value and label belong to the collection, so both are copied before it is freed.
                points[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (
                    lilv_scale_point_get_label (point));
            }
            lilv_scale_points_free (scalePoints);
        }
        EXPECT_EQ (points, expected.scalePoints);
    }
}

// Sessions of 2.1 automate the parameters as properties: they are still declared, writable only.
TEST_P (Lv2Description, EachParameterIsStillAWritablePropertyOfThe21Interface)
{
    std::set<std::string> properties;
    for (const auto& spec : vandrell::pluginParameterSpecs())
    {
        SCOPED_TRACE (spec.id);
        // Built on the released plug-in's URI for both variants, not on pluginUri(): the plug-in
        // with notes declares the same properties. The ID follows after a colon.
        const auto property = std::string (lv2::kPluginUri) + ":" + spec.id.toStdString();
        properties.insert (property);
        EXPECT_EQ (objects (property, rdfType), (std::set<std::string> { LV2_CORE_PREFIX "Parameter" }));
        // The suffix tells the property apart from the control port, which carries the parameter's
        // plain name.
        EXPECT_EQ (objects (property, rdfsLabel), (std::set<std::string> { spec.name.toStdString() + " (2.1)" }));
        EXPECT_EQ (objects (property, rdfsRange), (std::set<std::string> { LV2_ATOM__Float }));
        EXPECT_EQ (numberOf (property, LV2_CORE__default), spec.defaultValue);
        EXPECT_EQ (numberOf (property, LV2_CORE__minimum), spec.minimum);
        EXPECT_EQ (numberOf (property, LV2_CORE__maximum), spec.maximum);
    }
    // The whole set again, so a writable property without a parameter in the table is found too.
    EXPECT_EQ (objects (pluginUri(), LV2_PATCH__writable), properties);
    EXPECT_TRUE (objects (pluginUri(), LV2_PATCH__readable).empty());
}

TEST_P (Lv2Description, TheWindowIsAnX11UiInTheSameBinaryWithItsFeatures)
{
    auto* list = lilv_plugin_get_uis (plugin);
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (lilv_uis_size (list), 1u);
    // The window's entry belongs to the list, so the list is freed only after the last question
    // about it.
    const auto* ui = lilv_uis_get (list, lilv_uis_begin (list));
    EXPECT_STREQ (lilv_node_as_uri (lilv_ui_get_uri (ui)), lv2::kUiUri);
    EXPECT_TRUE (lilv_ui_is_a (ui, uri (LV2_UI__X11UI).get()));
    EXPECT_TRUE (lilv_node_equals (lilv_ui_get_binary_uri (ui), lilv_plugin_get_library_uri (plugin)));
    lilv_uis_free (list);

    // Asked of the world by the window's own URI, because these statements are about the window
    // and not the plug-in.
    EXPECT_EQ (
        objects (lv2::kUiUri, LV2_CORE__requiredFeature),
        (std::set<std::string> { LV2_UI__idleInterface, LV2_UI__parent, LV2_URID__map, LV2_INSTANCE_ACCESS_URI }));
    EXPECT_EQ (objects (lv2::kUiUri, LV2_CORE__optionalFeature),
               (std::set<std::string> { LV2_UI__resize, LV2_UI__touch, LV2_OPTIONS__options }));
    EXPECT_EQ (objects (lv2::kUiUri, LV2_CORE__extensionData),
               (std::set<std::string> { LV2_UI__idleInterface, LV2_UI__resize }));
}

// A plug-in instance as lilv sees one: what its state interface is given to restore.
struct RestoredState
{
    // Must be set before the restore, and to the map the state was made with: under another map
    // the key and the type would have different numbers.
    UridMap* map = nullptr;
    std::string presetPath;
    // Stays 0, which is no valid number for a type, unless the state supplies one with the path.
    LV2_URID type = 0;
    // Tells a restore that was never called from one that found no path.
    bool restored = false;

    // Called by lilv with the handle of the LilvInstance, here the RestoredState itself. It asks
    // for the path alone and keeps what it gets for the test to examine.
    static LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                                     uint32_t, const LV2_Feature* const*)
    {
        auto& self = *static_cast<RestoredState*> (handle);
        self.restored = true;
        size_t size = 0;
        uint32_t flags = 0;
        const auto* value = retrieve (state, self.map->map (lv2::kPresetPathKey), &size, &self.type, &flags);
        // An LV2 string's size counts its terminator: "ab" arrives as 3 bytes and gives 2
        // characters. strnlen also keeps the read within size if the terminator is missing. The
        // text is copied because the value is lent only for the duration of the restore.
        if (value != nullptr && size > 0)
            self.presetPath.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
        return LV2_STATE_SUCCESS;
    }
};

// No save function: the states come from the bundle, and the test only restores them.
const LV2_State_Interface restoredStateInterface { nullptr, RestoredState::restore };

// Just enough of a plug-in for lilv_state_restore, which asks extension_data for the state
// interface. The six null entries are the functions from instantiate to cleanup, so nothing may
// try to run this plug-in.
const LV2_Descriptor restoringDescriptor { lv2::kPluginUri,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           [] (const char* uri) -> const void* {
                                               // Compared by content, since the caller's string may
                                               // be another copy of the same URI. Other extensions
                                               // get null, LV2's answer for "not supported".
                                               return std::strcmp (uri, LV2_STATE__interface) == 0
                                                          ? &restoredStateInterface
                                                          : nullptr;
                                           } };

TEST_P (Lv2Description, TheFactoryPresetsAreTheFilesWithAllTheirValuesAndTheirPathForTheWindow)
{
    const juce::File factory { QUOBBLE_FACTORY_PRESETS };
    std::set<std::string> fileNames;
    for (const auto& file : factory.findChildFiles (juce::File::findFiles, false, "*.qp"))
        fileNames.insert (file.getFileNameWithoutExtension().toStdString());
    // A fixed count, because an empty folder and a bundle without presets would otherwise agree
    // with each other at the end. It changes with each factory preset added or removed.
    ASSERT_EQ (fileNames.size(), 16u);

    // One map for all presets, so that the float type looked up here stays comparable with the
    // types lilv reports.
    UridMap map;
    const auto floatType = map.map (LV2_ATOM__Float);
    // Keeps the last slash: /a/b/First.qp gives /a/b/, to which label and extension are appended
    // below.
    const auto presetFolder = vandrell::defaultPresetPath().upToLastOccurrenceOf ("/", true, false).toStdString();
    const Nodes presets { lilv_plugin_get_related (plugin, uri (LV2_PRESETS__Preset).get()) };
    std::set<std::string> labels;
    LILV_FOREACH (nodes, i, presets.get())
    {
        const auto* preset = lilv_nodes_get (presets.get(), i);
        // The plug-in's description only names its presets. Their values must be loaded into the
        // world before a state can be built from them.
        lilv_world_load_resource (world, preset);
        std::unique_ptr<LilvState, StateDeleter> state { lilv_state_new_from_world (world, &map.feature, preset) };
        ASSERT_NE (state, nullptr) << lilv_node_as_uri (preset);
        // Without a label the name is empty, and the check for a file of that name fails below.
        const std::string label = lilv_state_get_label (state.get()) != nullptr ? lilv_state_get_label (state.get())
                                                                                : "";
        SCOPED_TRACE (label);
        labels.insert (label);

        // Everything the callback needs, handed over through its void pointer: a C callback cannot
        // be a lambda with captures, so even the type's number travels along.
        struct Values
        {
            std::map<std::string, float> bySymbol;
            LV2_URID floatType;
            int notFloat = 0;
        } values { {}, floatType };
        lilv_state_emit_port_values (
            state.get(),
            [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
            {
                auto& v = *static_cast<Values*> (user);
                // Type and size are checked before the bytes are read as a float; whatever does
                // not fit is counted and fails the test.
                if (type == v.floatType && size == sizeof (float))
                    v.bySymbol[symbol] = *static_cast<const float*> (value);
                else
                    ++v.notFloat;
            },
            &values);
        EXPECT_EQ (values.notFloat, 0);
        const auto file = factory.getChildFile (label + ".qp");
        ASSERT_TRUE (file.existsAsFile()) << "no factory preset file named " << label;
        // Both maps must have the same keys. A preset therefore has to give a value to each
        // parameter, with the table's default where its file has none.
        EXPECT_EQ (values.bySymbol, valuesInPresetFile (file));

        // Its one property is the file's path, as the window names its presets.
        EXPECT_EQ (lilv_state_get_num_properties (state.get()), 1u);
        RestoredState restored;
        restored.map = &map;
        // Made by hand instead of instantiated, so the plug-in's binary stays out of it. The
        // handle is what restore() receives.
        LilvInstance instance { &restoringDescriptor, &restored, nullptr };
        // Null for the function that would set ports: the port values were checked above, and only
        // the properties matter here.
        lilv_state_restore (state.get(), &instance, nullptr, nullptr, 0, nullptr);
        EXPECT_TRUE (restored.restored);
        EXPECT_EQ (restored.type, map.map (LV2_ATOM__String));
        EXPECT_EQ (restored.presetPath, presetFolder + label + ".qp");
        EXPECT_TRUE (vandrell::isAbsolutePathOnThisPlatform (restored.presetPath));
    }
    // The loop shows that each preset has a file; this shows that each file has a preset.
    EXPECT_EQ (labels, fileNames);
}
// Test names may hold only letters, digits and underscores and must differ within the suite, so
// the URI cannot serve; the flag gives each variant a short name.
INSTANTIATE_TEST_SUITE_P (Plugins, Lv2Description, testing::ValuesIn (variants),
                          [] (const testing::TestParamInfo<Variant>& variant)
                          { return variant.param.takesNotes ? std::string ("Notes") : std::string ("Released"); });
} // namespace
