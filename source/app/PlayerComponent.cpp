/*
 * Joins the player, audio device, loader and exporter to the transport bar and the plug-in's
 * editor. Sources are asked for through openFile() or loadCurrentSource(), made in the background,
 * and come back to sourceLoaded(), which hands them to the player. sourceFile, playbackRate and
 * the pattern fields hold what is playing or was asked for, so that late results, device changes
 * and tempo changes can be checked against them. A timer frees replaced sources and makes the
 * pattern again when the tempo has moved.
 */
#include "app/PlayerComponent.h"

#include "editor/Theme.h"
#include "plugin/PluginEditor.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace vandrell
{
namespace
{
// The file chooser takes this list as it stands; the drop test below strips the wildcards from it.
const juce::String kAudioFilePatterns { "*.wav;*.aif;*.aiff" };

bool isAudioFileName (const juce::String& path)
{
    // With "*." removed the list reads "wav;aif;aiff", the form hasFileExtension() takes. It
    // ignores case, so "Loop.WAV" passes.
    return juce::File::createFileWithoutCheckingPath (path).hasFileExtension (kAudioFilePatterns.replace ("*.", ""));
}
} // namespace

PlayerComponent::PlayerComponent (VandrellTemplateAudioProcessor& processorToHost, AppSettings& appSettings)
    : processor (processorToHost),
      settings (appSettings),
      player (processor),
      deviceHost (player),
      transportBar (player.getTransport()),
      computerKeys (processor.getGestureKeyboard())
{
    // The saved values go into the transport first, and the bar then shows what the transport
    // reports.
    auto& transport = player.getTransport();
    transport.setTempo (settings.getTempo());
    transport.setLooping (settings.getLooping());
    transportBar.tempoField.setTempo (transport.getTempo(), juce::dontSendNotification);
    transportBar.loopButton.setToggleState (transport.isLooping(), juce::dontSendNotification);

    transportBar.onTempoChanged = [this] (double bpm) { settings.setTempo (bpm); };
    transportBar.onLoopChanged = [this] (bool loop) { settings.setLooping (loop); };
    transportBar.onOpen = [this] { chooseFileToOpen(); };
    transportBar.onExport = [this] { chooseExportFile(); };
    transportBar.onLiveInputChanged = [this] (bool on) { setLiveInput (on); };
    transportBar.onAudioSettings = [this] { showAudioSettings(); };
    addAndMakeVisible (transportBar);

    editor.reset (processor.createEditorIfNeeded());
    addAndMakeVisible (*editor);
    editor->addComponentListener (this);
    if (auto* window = dynamic_cast<VandrellTemplateAudioProcessorEditor*> (editor.get()))
        window->getContent().setKeyLetters (ComputerKeys::kLetters);

    // Set before the device opens and the first source is asked for, so no early result is lost.
    // If opening reports a change at once, playbackRate is still 0 and deviceChanged() starts no
    // load; the first load comes below, when the rate is known.
    loader.onLoaded = [this] (LoadedSource loaded) { sourceLoaded (std::move (loaded)); };
    deviceHost.onDeviceChanged = [this] { deviceChanged(); };
    const auto savedDevice = settings.getAudioDeviceState();
    deviceHost.open (savedDevice.get());

    sourceFile = settings.getSourceFile();
    playbackRate = deviceHost.getSampleRate();
    loadCurrentSource();

    // Calls resized() at once, which needs the editor to exist.
    setSize (editor->getWidth(), TransportBar::kHeight + editor->getHeight());
    setWantsKeyboardFocus (true);
    startTimerHz (10);
}

PlayerComponent::~PlayerComponent()
{
    // The editor is deleted only after this body, with the other members, so it must stop calling
    // back here first. Members go in reverse order of declaration, which ends the device host
    // before the player it was given.
    editor->removeComponentListener (this);
    // As a plug-in host does, so that the processor no longer counts the editor as its own.
    processor.editorBeingDeleted (editor.get());
}

// sourceFile keeps naming the old loop until sourceLoaded() has a good result for the new one.
void PlayerComponent::openFile (const juce::File& file) { loader.loadFile (file, playbackRate); }

void PlayerComponent::exportTo (const juce::File& target)
{
    // The export gets a fresh processor instance besides the playing one, and the tempo and rate
    // in force at this moment. The extension is forced: "mix" and "mix.aif" both become "mix.wav".
    exportProgress = std::make_unique<ExportProgress> (
        std::make_unique<Exporter> (processor, std::make_unique<VandrellTemplateAudioProcessor>(), sourceFile,
                                    player.getTransport().getTempo(), playbackRate, target.withFileExtension (".wav")),
        this);
    exportProgress->onFinished = [this] (Exporter::Outcome outcome, const Exporter& exporter)
    {
        exportFinished (outcome, exporter);
        // The progress object is still running this callback, so deleting it here would destroy
        // the code being executed. A later message deletes it, unless the component has gone by
        // then; until that message isExporting() stays true.
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<PlayerComponent> (this)]
            {
                if (safe != nullptr)
                    safe->exportProgress.reset();
            });
    };
    // Started last, so that even a very short export finds onFinished in place.
    exportProgress->launchThread();
}

bool PlayerComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Several files at once are refused as a whole. Only the name is tested here; whether the
    // contents can be read shows in the loader.
    return files.size() == 1 && isAudioFileName (files[0]);
}

void PlayerComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (! files.isEmpty())
        openFile (juce::File (files[0]));
}

// The order decides who gets a key. Command shortcuts go first, so that undo reaches the editor
// before its letter could play a note, and one the editor leaves unused still runs through the
// tests below. Returning false passes the key on.
bool PlayerComponent::keyPressed (const juce::KeyPress& key)
{
    // Undo and redo are the plug-in window's, also while the bar has the focus.
    if (key.getModifiers().isCommandDown() && editor->keyPressed (key))
        return true;

    // Keys no control used end here: the letters play, Space is the transport's, as a host's is in
    // a DAW. A text field being typed in has used them already.
    if (computerKeys.keyPressed (key))
        return true;
    // This KeyPress has no modifiers, so Shift+Space does not match. The Tab test below compares
    // the key code alone, because it needs Shift+Tab as well.
    if (key == juce::KeyPress (juce::KeyPress::spaceKey))
    {
        transportBar.togglePlay();
        return true;
    }

    // With the focus on the window itself, Tab enters the controls at the first or the last.
    if (key.getKeyCode() == juce::KeyPress::tabKey && hasKeyboardFocus (false))
    {
        // The list is in focus order: Tab takes its front, Shift+Tab its back. Once a control has
        // the focus, hasKeyboardFocus (false) no longer holds here and Tab moves on in the usual
        // way.
        const auto controls = createKeyboardFocusTraverser()->getAllComponents (this);
        if (! controls.empty())
        {
            (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
            return true;
        }
    }
    return false;
}

bool PlayerComponent::keyStateChanged (bool)
{
    // JUCE reports that some key changed, not which one, so the held letters have to be checked
    // again. False lets other components see the change too.
    computerKeys.keyStateChanged();
    return false;
}

void PlayerComponent::resized()
{
    // The editor is only moved, never sized: this component takes its size from the editor, not
    // the other way round.
    transportBar.setBounds (getLocalBounds().removeFromTop (TransportBar::kHeight));
    editor->setTopLeftPosition (0, TransportBar::kHeight);
}

void PlayerComponent::sourceLoaded (LoadedSource loaded)
{
    // An empty file marks a pattern. The wait ends before any of the returns below, even if the
    // result is dropped; otherwise the timer would never ask for a pattern again.
    if (loaded.file == juce::File())
        patternPending = false;

    if (loaded.error.isNotEmpty())
    {
        showMessage ("Cannot open " + loaded.file.getFileName(), loaded.error);
        // A remembered loop that no longer reads leaves the built-in pattern to play.
        if (! hasSource)
        {
            // An empty sourceFile makes loadCurrentSource() choose the pattern.
            // makePatternSource() reports no error, so this cannot repeat itself.
            sourceFile = juce::File();
            loadCurrentSource();
        }
        return;
    }

    // A pattern that a file has replaced meanwhile is dropped. One made for an earlier tempo or rate
    // still plays until the pattern asked for since (by the timer or a device change) arrives.
    if (loaded.file != sourceFile && loaded.file == juce::File())
        return;

    // A file is taken whatever sourceFile holds, since openFile() does not set it in advance. If
    // the tempo moves while a file loads, a pattern may be queued behind it; the file is taken
    // here and the pattern is then dropped above.
    sourceFile = loaded.file;
    hasSource = true;
    // Stored only after a good read, so a file that failed is not remembered. The pattern stores
    // an empty file.
    settings.setSourceFile (sourceFile);
    // The name is read before the source is moved away.
    transportBar.setSourceName (loaded.source->name);
    player.setSource (std::move (loaded.source));
}

void PlayerComponent::deviceChanged()
{
    // Without an open device getCurrentAudioDevice() returns null, so it is used only when there
    // is an output.
    if (deviceHost.hasOutput())
        transportBar.setStatus ("Audio: " + deviceHost.getDeviceManager().getCurrentAudioDevice()->getName());
    else
        transportBar.setStatus ("No audio output is available; export still works.");

    // createStateXml() returns null while no explicit setup has been chosen; the stored state is
    // then left alone.
    if (const auto state = deviceHost.getDeviceManager().createStateXml())
        settings.setAudioDeviceState (state.get());

    // A rate of 0 means the constructor has not read it yet. Later, a step from 44100 to 48000 Hz,
    // for example, makes the source again, because its samples are held at the playback rate.
    if (playbackRate > 0.0 && deviceHost.getSampleRate() != playbackRate)
    {
        playbackRate = deviceHost.getSampleRate();
        loadCurrentSource();
    }
}

void PlayerComponent::loadCurrentSource()
{
    if (sourceFile == juce::File())
    {
        // patternPending keeps the timer from queueing the same pattern ten times a second, and
        // patternTempo lets it see a tempo change made while this one is under way.
        patternPending = true;
        patternTempo = player.getTransport().getTempo();
        loader.makePattern (patternTempo, playbackRate);
    }
    else
    {
        // A remembered loop that has gone is replaced by the built-in pattern.
        if (! sourceFile.existsAsFile())
        {
            // Now empty, so the nested call takes the pattern branch and goes no deeper.
            sourceFile = juce::File();
            loadCurrentSource();
            return;
        }
        loader.loadFile (sourceFile, playbackRate);
    }
}

void PlayerComponent::chooseFileToOpen()
{
    // A member, because the chooser must live until its dialog closes, long after this function
    // has returned.
    chooser = std::make_unique<juce::FileChooser> ("Open a loop", sourceFile.getParentDirectory(), kAudioFilePatterns);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& chosen)
                          {
                              // Cancelling gives an empty file.
                              if (chosen.getResult() != juce::File())
                                  openFile (chosen.getResult());
                          });
}

void PlayerComponent::chooseExportFile()
{
    // A loop suggests its own name and folder, with a suffix that keeps the export apart from the
    // loop. The pattern has no file, so it gets a fixed name and the music folder.
    const auto name = sourceFile == juce::File() ? juce::String ("Built-in pattern")
                                                 : sourceFile.getFileNameWithoutExtension();
    const auto folder = sourceFile == juce::File() ? juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                                                   : sourceFile.getParentDirectory();
    chooser = std::make_unique<juce::FileChooser> ("Export", folder.getChildFile (name + " - Quobble.wav"), "*.wav");
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this] (const juce::FileChooser& chosen)
                          {
                              if (chosen.getResult() != juce::File())
                                  exportTo (chosen.getResult());
                          });
}

void PlayerComponent::exportFinished (Exporter::Outcome outcome, const Exporter& exporter)
{
    // Any outcome other than these two leaves the status text as it was.
    if (outcome == Exporter::Outcome::written)
        transportBar.setStatus ("Exported " + exporter.getTarget().getFileName());
    else if (outcome == Exporter::Outcome::failed)
        showMessage ("Export failed", exporter.getError());
}

void PlayerComponent::setLiveInput (bool on)
{
    // Switching off takes effect at once; switching on needs the user's consent first.
    if (! on)
    {
        player.setLiveInput (false);
        return;
    }

    // The button shows off while the question is open, matching the player, and comes on only with
    // it.
    transportBar.setLiveInput (false);
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle ("Live input")
                             .withMessage ("Live input plays the audio input through the effect. A microphone that "
                                           "hears the speakers makes a feedback loop, which can get very loud: use "
                                           "headphones.")
                             .withButton ("Use live input")
                             .withButton ("Cancel")
                             .withAssociatedComponent (this);
    juce::AlertWindow::showAsync (options,
                                  [safe = juce::Component::SafePointer<PlayerComponent> (this)] (int result)
                                  {
                                      // The first button gives 1, Cancel gives 0. The component
                                      // may have gone while the question was open.
                                      if (safe == nullptr || result != 1)
                                          return;
                                      safe->player.setLiveInput (true);
                                      safe->transportBar.setLiveInput (true);
                                  });
}

void PlayerComponent::showAudioSettings()
{
    // Up to two inputs and two outputs, shown as stereo pairs, without MIDI choices. The minimum
    // of 0 allows running with no input at all.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceHost.getDeviceManager(), 0, 2, 0, 2,
                                                                          false, false, true, false);
    selector->setSize (500, 400);
    juce::DialogWindow::LaunchOptions options;
    // The dialog takes ownership and deletes the selector when it closes.
    options.content.setOwned (selector.release());
    options.dialogTitle = "Audio";
    options.dialogBackgroundColour = Colours::background;
    options.componentToCentreAround = this;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void PlayerComponent::showMessage (const juce::String& title, const juce::String& text)
{
    // Returns at once; nothing depends on the answer, hence the null callback.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (text)
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  nullptr);
}

void PlayerComponent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Moves are ignored, since resized() itself moves the editor. Setting a size already held does
    // nothing, so the two do not call each other endlessly.
    if (wasResized)
        setSize (editor->getWidth(), TransportBar::kHeight + editor->getHeight());
}

void PlayerComponent::timerCallback()
{
    // Without this a replaced source would stay in memory until the next setSource().
    player.collectGarbage();

    // The pattern follows the tempo, made again once a change has settled.
    if (sourceFile == juce::File() && ! patternPending && patternTempo != player.getTransport().getTempo())
        loadCurrentSource();
}
} // namespace vandrell
