// Plays the key-path scenarios of tests/engine/scenarios/, one test each, on simulated time: the
// keyboard, the hot-key grabs and the windows are stand-ins driven as the X11 platform drives the
// real ones. scenarios/README.md describes the lines.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LeaderKeyHarness.h"
#include "engine/LeaderKeys.h"
#include "model/FlatKeysAndActionRow.h"
#include "model/KeyNames.h"
#include "model/LeaderKey.h"
#include "model/Settings.h"
#include "platform/keys/VirtualKeyCodes.h"

namespace tavlin::test {
namespace {

namespace fs = std::filesystem;
using K = Action::Kind;
using Event = tavlinNotifications::ExternalEvent;

// A line that does not read: the test fails there, naming the line.
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Words separated by blanks; a word in double quotes may hold blanks.
std::vector<std::string> words(std::string_view text) {
    // Splits left to right: blanks between words are skipped, and a word that opens with a double
    // quote runs to the next quote, with both quotes dropped. For example, `open "a b" c` gives
    // open, a b and c, and `""` gives an empty word. A quote with no partner makes the line fail.
    std::vector<std::string> result;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == '\t') {
            ++at;
        } else if (text[at] == '"') {
            const auto close = text.find('"', at + 1);
            if (close == std::string_view::npos) throw ScenarioError("a quote is not closed");
            result.emplace_back(text.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            // When no blank follows, find_first_of gives npos, and the min clamps it to the size,
            // so the last word runs to the end of the text.
            const auto end = std::min(text.find_first_of(" \t", at), text.size());
            result.emplace_back(text.substr(at, end - at));
            at = end;
        }
    }
    return result;
}

// Rejoins the words from index `from` onward with single blanks, so quotes and runs of blanks do
// not survive. For example, {expect, indicator, Super, K} from 2 gives "Super K". If `from` is at
// or past the end, the result is empty.
std::string joined(const std::vector<std::string>& parts, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < parts.size(); ++i) text += (i > from ? " " : "") + parts[i];
    return text;
}

// "200ms", "1s", "0.5s": whole milliseconds.
std::int64_t milliseconds(const std::string& text) {
    // The number is read first and the unit is whatever follows it. For example, "0.5s" reads 0.5
    // with unit "s", which gives 500. A fraction of a millisecond is rounded: "1.0004s" gives
    // 1000. A unit with no number before it, such as "ms", fails in from_chars.
    double value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    if (error != std::errc() || value < 0 || (unit != "ms" && unit != "s"))
        throw ScenarioError("\"" + text + "\" is no duration (200ms, 1s)");
    return std::llround(unit == "s" ? value * 1000 : value);
}

// Gives one modifier in the three forms the code needs: the single-tap kind for leader keys, the
// event flag bit for the keyboard state, and the carbon mask bit for hot-key combinations.
struct Modifier {
    HotKey::SingleTapModifier tap;
    std::uint64_t flag;
    std::uint32_t carbon;
};

// The modifiers by the names a person reads for them ("Super", "Shift", "Alt", "Ctrl").
std::optional<Modifier> modifierNamed(std::string_view name) {
    // The first modifier whose shown text equals the name, compared exactly and with case, is
    // mapped through the switch. A name that matches none gives nullopt, so the caller reads it as
    // an ordinary key.
    for (const auto modifier : allSingleTapModifiers) {
        if (shownText(modifier) != name) continue;
        switch (modifier) {
        case HotKey::SingleTapModifier::command: return Modifier{modifier, eventFlags::command, carbon::command};
        case HotKey::SingleTapModifier::shift: return Modifier{modifier, eventFlags::shift, carbon::shift};
        case HotKey::SingleTapModifier::option: return Modifier{modifier, eventFlags::option, carbon::option};
        case HotKey::SingleTapModifier::control: return Modifier{modifier, eventFlags::control, carbon::control};
        }
    }
    return std::nullopt;
}

// Any other key by its name in the fixed table or as a person reads it ("Delete" or "Backspace").
int keyCodeNamed(const std::string& name) {
    // The table is built once and kept for every lookup. Codes are tried from 0 to 127, and the
    // first one whose fixed name or shown name matches wins, so a lower code takes a name that two
    // codes share.
    static const KeyNameTable fixedNames(nullptr);
    for (int code = 0; code < 128; ++code) {
        if (fixedNames.nameIfKnown(code) == name || shownKeyName(code) == name) return code;
    }
    throw ScenarioError("no key is named \"" + name + "\"");
}

// "Super+Alt+K", "Super" or "K": the modifiers held, then the key, if any.
struct Chord {
    std::vector<Modifier> modifiers;
    std::optional<int> key;

    // ORs the carbon bits of all held modifiers, so a modifier named twice adds nothing.
    std::uint32_t carbonModifiers() const {
        std::uint32_t mask = 0;
        for (const auto& modifier : modifiers) mask |= modifier.carbon;
        return mask;
    }
    // With a key, the chord is a combination of key code and modifier mask. Without a key, it must
    // be exactly one modifier: "Super" becomes a single-modifier leader, while "Super+Alt" fails.
    HotKey hotKey() const {
        if (key) return HotKey::combo(static_cast<std::uint32_t>(*key), carbonModifiers());
        if (modifiers.size() != 1) throw ScenarioError("a leader key is one modifier alone or a combination");
        return HotKey::singleModifier(modifiers.front().tap);
    }
};

// Peels off "Name+" prefixes for as long as the part before the '+' names a modifier. The rest is
// then a modifier or a key. For "Super+Alt+K" this peels Super, then Alt, and K is looked up as a
// key. A leading '+' stops the peeling, so "+" alone is looked up as a key name.
Chord chordNamed(std::string_view text) {
    Chord chord;
    for (;;) {
        const auto plus = text.find('+');
        const auto modifier = plus == std::string_view::npos || plus == 0 ? std::nullopt : modifierNamed(text.substr(0, plus));
        if (!modifier) break;
        chord.modifiers.push_back(*modifier);
        text.remove_prefix(plus + 1);
    }
    if (const auto modifier = modifierNamed(text)) chord.modifiers.push_back(*modifier);
    else chord.key = keyCodeNamed(std::string(text));
    return chord;
}

// The text is split again into words, so a quoted URL keeps its blanks. Exactly two words are
// accepted, "open <url>" or "wait again", and anything else, including several actions joined by "
// ; ", fails.
Action actionNamed(const std::string& text) {
    const auto parts = words(text);
    if (parts.size() == 2 && parts[0] == "open") return Action(K::openURL{parts[1], std::nullopt});
    if (parts.size() == 2 && parts[0] == "wait" && parts[1] == "again") return Action(K::reWaitTriggerKeys{});
    throw ScenarioError("no action reads \"" + text + "\" (open <url>, wait again)");
}

// A hand-written decision tree, grown path by path.
struct Node {
    std::vector<Action> actions;
    // The branches in the order they were added, each under a name that identifies it. A
    // unique_ptr owns each child, so a Node reference handed out by child() stays valid when the
    // vector grows.
    std::vector<std::pair<std::string, std::pair<Pattern, std::unique_ptr<Node>>>> chances;

    // Looks the branch up by name only. An existing branch is returned as it is and the pattern
    // passed in is ignored, so on lines that share a prefix share their nodes.
    Node& child(const std::string& name, const Pattern& pattern) {
        for (auto& [existing, chance] : chances) {
            if (existing == name) return *chance.second;
        }
        chances.emplace_back(name, std::make_pair(pattern, std::make_unique<Node>()));
        return *chances.back().second.second;
    }
    // Builds the tree depth first, keeping the order of the branches. A node with no branches
    // becomes a decision that carries only its actions.
    DecisionPtr decision() const {
        std::vector<ChancePtr> made;
        for (const auto& [name, chance] : chances) made.push_back(Chance::make(chance.first, chance.second->decision()));
        return Decision::make(actions, std::move(made));
    }
};

// Reports the input window's openings and closings, and types what a scenario typed ahead as
// it opens, before the launcher does anything in answer.
class ScenarioWindow : public FakeInputWindow {
public:
    // Only a change from not holding the keyboard to holding it counts as an opening, so repeated
    // calls while open count nothing. The typing is taken out before it runs, so it runs once, and
    // a tap that reopens the window cannot start it again.
    void makeKeyAndOrderFront() override {
        const bool wasKey = isKeyWindow();
        FakeInputWindow::makeKeyAndOrderFront();
        if (wasKey || !isKeyWindow()) return;
        ++changes;
        if (auto typing = std::exchange(whenOpened, nullptr)) typing();
    }
    void orderOut() override {
        // Only a window that held the keyboard counts a closing.
        if (isKeyWindow()) ++changes;
        FakeInputWindow::orderOut();
    }
    // A running total of openings and closings; `expect nothing` compares it with the value at the
    // previous expect line.
    int changes = 0;
    std::function<void()> whenOpened;
};

class ScenarioTest : public LeaderKeyTest {
public:
    explicit ScenarioTest(fs::path path) : path_(std::move(path)) {}

protected:
    // The fixture's window becomes the input window. start_ keeps the queue time at which the
    // scenario's clock reads zero, and an editor is frontmost until a frontmost line says
    // otherwise.
    void SetUp() override {
        LeaderKeyTest::SetUp();
        engine.inputWindows.setWindows(&input_, &indicator);
        start_ = queue.now();
        workspace.frontmost = application("/usr/share/applications/editor.desktop");
    }

    // The engine ends after this fixture's window: it lets go of the harness's own instead.
    void TearDown() override {
        engine.inputWindows.setWindows(&window, &indicator);
        LeaderKeyTest::TearDown();
    }

    // Lines are numbered from 1, and the trace attaches file, line number and text to every
    // failure raised while a line plays. A ScenarioError ends the test at its line, and so does a
    // fatal failure.
    void TestBody() override {
        std::ifstream file(path_);
        ASSERT_TRUE(file) << "cannot read " << path_;
        int number = 0;
        for (std::string line; std::getline(file, line);) {
            ++number;
            const auto first = line.find_first_not_of(" \t");
            // A '#' starts a comment only as the first character after leading blanks; a '#' later
            // in a line is part of it.
            if (first == std::string::npos || line[first] == '#') continue;
            const ::testing::ScopedTrace trace(path_.c_str(), number, line);
            try {
                play(line.substr(first));
            } catch (const ScenarioError& error) {
                ADD_FAILURE_AT(path_.c_str(), number) << error.what();
                return;
            }
            if (HasFatalFailure()) return;
        }
        // A file with only configuration lines never calls start(), so nothing was configured or
        // played.
        if (!started_) ADD_FAILURE_AT(path_.c_str(), number) << "the scenario has no event";
        // Work still due is run without moving the clock, and then every URL that no expect line
        // matched is reported, each on its own.
        queue.runUntilIdle();
        if (input_.whenOpened)
            ADD_FAILURE_AT(path_.c_str(), number) << "keys were to be typed when the window opened, and it never did";
        for (; opened_ < workspace.openedURLs.size(); ++opened_)
            ADD_FAILURE_AT(path_.c_str(), number) << "opened " << workspace.openedURLs[opened_] << ", with no expect line";
    }

private:
    // For example, "/usr/share/applications/editor.desktop" gives the name "editor" and the
    // executable "/usr/bin/editor", always with process id 4242.
    static RunningApplication application(const std::string& path) {
        const auto name = fs::path(path).stem().string();
        return RunningApplication{4242, path, name, name, "/usr/bin/" + name};
    }

    // Configuration lines are handled before start(), and every other line, even an unknown one,
    // starts the launcher first. After that, configuration lines are refused.
    void play(const std::string& line) {
        const auto parts = words(line);
        const std::string& command = parts.front();
        if (command == "bind" || command == "on" || command == "leader") return configure(line, parts);
        start();
        // Checks the exact number of words after the command.
        const auto argument = [&](std::size_t count) {
            if (parts.size() != count + 1) throw ScenarioError(command + " takes " + std::to_string(count) + " word(s)");
        };
        if (command == "down" || command == "up") {
            argument(1);
            const Chord chord = chordNamed(parts[1]);
            // down and up press or release one key, or one modifier, on its own; "Super+K" is
            // refused here.
            if (chord.modifiers.size() + (chord.key ? 1 : 0) != 1) throw ScenarioError(command + " takes one key");
            if (command == "down") press(chord);
            else release(chord);
        } else if (command == "tap") {
            if (parts.size() < 2) throw ScenarioError("tap takes keys");
            // Each word is a separate chord, tapped in order.
            for (std::size_t i = 1; i < parts.size(); ++i) tap(chordNamed(parts[i]));
        } else if (command == "click") {
            argument(0);
            // A mouse click reaches only the input monitor, carrying the modifier flags held now.
            monitor.observe({ObservedInputEvent::Type::leftMouseDown, flags_});
            monitor.observe({ObservedInputEvent::Type::leftMouseUp, flags_});
        } else if (command == "wait") {
            argument(1);
            // The target is absolute, start_ plus the total, so rounding does not add up over many
            // waits. For example, three `wait 200ms` lines bring ms_ to 600 and advance to start_
            // + 0.600001.
            ms_ += milliseconds(parts[1]);
            // Timers due within a microsecond of the step fire: sums of seconds are not exact.
            queue.advance(start_ + static_cast<double>(ms_) / 1000 + 1e-6 - queue.now());
        } else if (command == "message") {
            argument(1);
            // Posts an action outcome carrying the message word, as the launcher's distributed
            // notifications carry it.
            distributed.post(notification(ActionOutcome(ActionOutcome::message{parts[1]})));
        } else if (command == "ke") {
            externalEvent(parts);
        } else if (command == "frontmost") {
            argument(1);
            // "none" clears the frontmost application; any other word is read as a path to a
            // desktop file.
            workspace.frontmost = parts[1] == "none" ? std::nullopt : std::optional(application(parts[1]));
            leaderKeysFollowActiveApplication(workspace.frontmost);
        } else if (command == "listed") {
            // Every word after the command is stored as the list of disabled applications, and a
            // line with no words stores an empty list.
            settings::setStringList(settings::keys::disabledApplications, {parts.begin() + 1, parts.end()});
            leaderKeysFollowDisabledApplications();
        } else if (command == "interval") {
            argument(1);
            // Stored in seconds: "300ms" becomes 0.3.
            settingsStore()->set(settings::keys::maximumSingleModifierPressAndReleaseInterval,
                                 static_cast<double>(milliseconds(parts[1])) / 1000);
        } else if (line.rfind("when the window opens: tap ", 0) == 0) {
            std::vector<Chord> chords;
            for (const auto& key : words(line.substr(line.find(':') + 5))) chords.push_back(chordNamed(key));
            if (chords.empty()) throw ScenarioError("tap takes keys");
            input_.whenOpened = [this, chords] {
                for (const auto& chord : chords) tap(chord);
            };
        } else if (command == "expect") {
            expect(parts);
        } else {
            throw ScenarioError("no line starts with \"" + command + "\"");
        }
    }

    // A leader line adds a hot key for the on configuration, a bind line adds one flat row, and an
    // on line adds a path to the decision tree.
    void configure(const std::string& line, const std::vector<std::string>& parts) {
        if (started_) throw ScenarioError("bindings come before the first event");
        if (parts[0] == "leader") {
            if (parts.size() != 2) throw ScenarioError("leader takes one leader key");
            hotKeys_.push_back(chordNamed(parts[1]).hotKey());
            return;
        }
        // The arrow needs blanks on both sides. The words before it form the path, and the raw
        // text after it holds the actions.
        const auto arrow = line.find(" -> ");
        if (arrow == std::string::npos) throw ScenarioError("the action follows \" -> \"");
        const auto path = words(line.substr(0, arrow));
        const std::string actions = line.substr(arrow + 4);
        if (parts[0] == "bind") {
            if (path.size() < 2) throw ScenarioError("bind takes a leader key");
            // The path is the leader, then the keys: "bind Super+K A B" uses the combination
            // Super+K, and "bind hold Space A" makes Space the hold leader.
            const bool hold = path[1] == "hold";
            if (hold && path.size() < 3) throw ScenarioError("hold takes a key");
            const LeaderKey leader = hold ? LeaderKey::hold(false, keyCodeNamed(path[2]))
                                          : LeaderKey::press(chordNamed(path[1]).hotKey());
            std::vector<std::int64_t> keys;
            for (std::size_t i = hold ? 3 : 2; i < path.size(); ++i) keys.push_back(keyCodeNamed(path[i]));
            // Each bind line becomes one row with exactly one action, under a fresh random id and
            // the allBut() scope.
            rows_.emplace_back(Uuid::random(), true, FlatKeysAndActionRow::ApplicationScope::allBut(), std::move(keys),
                               actionNamed(actions), false, leader);
            return;
        }
        // From the root, "message X" adds a message pattern and any other word adds a key pattern.
        // The branch names carry the key code or the message, which is why equal paths meet.
        Node* node = &tree_;
        for (std::size_t i = 1; i < path.size(); ++i) {
            if (path[i] == "message") {
                if (++i == path.size()) throw ScenarioError("message takes a pattern");
                node = &node->child("message " + path[i], Pattern(Pattern::Kind::message{path[i]}));
            } else {
                const int code = keyCodeNamed(path[i]);
                node = &node->child("key " + std::to_string(code), Pattern(Pattern::Kind::key{{code}}));
            }
        }
        // Splits on " ; ". Because the loop runs while at <= size, an empty text still gives one
        // segment, which fails. For "open a ; wait again" (19 characters), the first segment ends
        // at 6, the next starts at 9 and ends at 19, and at then becomes 22, which ends the loop.
        // Actions add to any already on the node.
        std::size_t at = 0;
        while (at <= actions.size()) {
            const auto end = std::min(actions.find(" ; ", at), actions.size());
            node->actions.push_back(actionNamed(actions.substr(at, end - at)));
            at = end + 3;
        }
        treeWritten_ = true;
    }

    // The launcher starts with the first event: it reads the configuration and arms the leader keys.
    void start() {
        // Runs once. The configuration is stored before the leader keys reload, so the reload
        // reads it. hotKeys_ is used only with on lines.
        if (started_) return;
        started_ = true;
        if (!rows_.empty() && treeWritten_) throw ScenarioError("a scenario has bind lines or on lines, not both");
        if (!rows_.empty()) {
            // A true result from storing the rows fails the line.
            if (settings::setFlatKeysAndActionRows(rows_)) throw ScenarioError("the bindings cannot be stored");
            Configuration::WritingFlatRowsPreferencesToTavlinJSON::migrate();
        } else if (treeWritten_) {
            writeConfiguration(tree_.decision(), hotKeys_);
        } else {
            throw ScenarioError("bind or on lines come first");
        }
        ExternalEventObserver::start();
        reloadLeaderKeys(false);
        leaderKeysFollowActiveApplication(workspace.frontmost);
    }

    // Seconds on the scenario's clock, not on the queue's clock.
    double stamp() const { return static_cast<double>(ms_) / 1000; }

    // As the X server reports it: to this program's monitors while its window holds the
    // keyboard, to the monitors of others' input otherwise.
    void deliver(const KeyboardEvent& event) {
        if (input_.isKeyWindow()) monitor.sendLocal(event);
        else monitor.sendGlobal(event);
    }

    // A modifier only sets its flag bit and reports flagsChanged, with no key-down. For a key, the
    // held modifiers are kept with the grab, so the release reaches the same combination even if
    // modifiers change in between: down Super, down K, up Super and up K still release K with
    // Super's mask.
    void press(const Chord& key) {
        if (!key.key) {
            flags_ |= key.modifiers.front().flag;
            deliver({KeyboardEvent::Type::flagsChanged, modifierKeyCode(key.modifiers.front().tap), flags_, stamp()});
            return;
        }
        const int code = *key.key;
        const std::uint32_t held = heldCarbonModifiers();
        // A grabbed combination goes to the hot key; its raw press is still seen by the monitor.
        const bool grabbed = registrar.press(static_cast<std::uint32_t>(code), held);
        if (grabbed) grabbedDown_[code] = held;
        monitor.observe({ObservedInputEvent::Type::keyDown, flags_, code});
        deliver({KeyboardEvent::Type::keyDown, code, flags_, stamp()});
        // The window gets only keys that no grab took, and only while it holds the keyboard.
        if (!grabbed && input_.isKeyWindow()) input_.press(code);
    }

    // A key's release goes to the grab that took its press, or else to the window if it holds the
    // keyboard.
    void release(const Chord& key) {
        if (!key.key) {
            flags_ &= ~key.modifiers.front().flag;
            deliver({KeyboardEvent::Type::flagsChanged, modifierKeyCode(key.modifiers.front().tap), flags_, stamp()});
            return;
        }
        const int code = *key.key;
        if (const auto grab = grabbedDown_.find(code); grab != grabbedDown_.end()) {
            registrar.release(static_cast<std::uint32_t>(code), grab->second);
            grabbedDown_.erase(grab);
        } else if (input_.isKeyWindow()) {
            input_.release(code);
        }
    }

    // The modifiers pressed in order, the key pressed and released, the modifiers let go of.
    void tap(const Chord& chord) {
        // Modifiers are released in the reverse of their press order: "Super+Alt+K" gives Super
        // down, Alt down, K down and up, Alt up, then Super up.
        for (const auto& modifier : chord.modifiers) press({{modifier}, std::nullopt});
        if (chord.key) {
            press({{}, chord.key});
            release({{}, chord.key});
        }
        for (auto it = chord.modifiers.rbegin(); it != chord.modifiers.rend(); ++it) release({{*it}, std::nullopt});
    }

    // Turns the held event flags back into carbon bits, through each modifier's shown name.
    std::uint32_t heldCarbonModifiers() const {
        std::uint32_t mask = 0;
        for (const auto modifier : allSingleTapModifiers) {
            const auto bits = modifierNamed(shownText(modifier));
            if (bits && (flags_ & bits->flag)) mask |= bits->carbon;
        }
        return mask;
    }

    // What `tavlin ke ...` posts from another process.
    void externalEvent(const std::vector<std::string>& parts) {
        // A trailing "until end" is split off first, and at most one word may name the leader;
        // with none, the space key is used. For example, "ke start Super+K until end" has 5 words
        // and a leader named, and its last field is false.
        if (parts.size() >= 2 && parts[1] == "start") {
            const bool untilEnd = parts.size() >= 4 && parts[parts.size() - 2] == "until" && parts.back() == "end";
            const std::size_t named = parts.size() - (untilEnd ? 2 : 0);
            if (named > 3) throw ScenarioError("ke start takes a leader key, then maybe \"until end\"");
            const Chord leader = named == 3 ? chordNamed(parts[2]) : chordNamed(keyName(keycodes::space));
            if (!leader.key) throw ScenarioError("the leader key of ke start is a key");
            distributed.post(Event(Event::startKeySequence{{*leader.key, leader.carbonModifiers(), !untilEnd}}).notification());
        } else if (parts.size() == 3 && parts[1] == "key") {
            distributed.post(Event(Event::typeKey{{keyCodeNamed(parts[2])}}).notification());
        } else if (parts.size() == 2 && parts[1] == "end") {
            distributed.post(Event(Event::endKeySequence{}).notification());
        } else {
            throw ScenarioError("ke start, ke key <key> or ke end");
        }
    }

    // The launcher catches up with what is due now, then what it did is compared.
    void expect(const std::vector<std::string>& parts) {
        // Work already due runs first, without moving the clock. A pending typing is reported but
        // does not stop the line.
        queue.runUntilIdle();
        if (input_.whenOpened) ADD_FAILURE() << "keys were to be typed when the window opened, and it has not opened";
        const std::string what = joined(parts, 1);
        if (what == "window open" || what == "window closed") {
            if (input_.isKeyWindow() != (what == "window open"))
                ADD_FAILURE() << "the window is " << (input_.isKeyWindow() ? "open" : "closed");
        } else if (parts.size() >= 3 && parts[1] == "indicator") {
            // The indicator must be visible, and its last shown text must equal the words after
            // "indicator", joined by single blanks.
            EXPECT_TRUE(indicator.visible && !indicator.shownTexts.empty() && indicator.shownTexts.back() == joined(parts, 2))
                << "the indicator " << (indicator.visible ? "shows " : "is hidden, last showed ")
                << (indicator.shownTexts.empty() ? std::string("nothing") : indicator.shownTexts.back());
        } else if (parts.size() == 3 && parts[1] == "open") {
            // URLs are matched in the order they were opened, each only once.
            if (opened_ == workspace.openedURLs.size()) ADD_FAILURE() << "nothing was opened";
            else EXPECT_EQ(workspace.openedURLs[opened_++], parts[2]);
        } else if (what == "nothing") {
            // At most one unmatched URL is reported here, and the window must not have opened or
            // closed since the previous expect line.
            if (opened_ < workspace.openedURLs.size()) ADD_FAILURE() << "opened " << workspace.openedURLs[opened_++];
            EXPECT_EQ(input_.changes, changesSeen_) << "the window opened or closed";
        } else {
            throw ScenarioError("expect window open|closed, indicator <text>, open <url> or nothing");
        }
        // Every expect line, whatever it checked, sets the baseline for the next `expect nothing`.
        changesSeen_ = input_.changes;
    }

    fs::path path_;
    ScenarioWindow input_;
    // The rows of bind lines, stored at start() and exclusive with tree_.
    std::vector<FlatKeysAndActionRow> rows_;
    Node tree_;
    bool treeWritten_ = false;
    // Leader keys from leader lines, written with the tree.
    std::vector<HotKey> hotKeys_;
    bool started_ = false;
    // Queue time at SetUp, where the scenario's clock reads zero.
    double start_ = 0;
    std::int64_t ms_ = 0; // the scenario's clock, as the X server stamps events
    // Event flag bits of the modifiers held now, shared by presses, releases and clicks.
    std::uint64_t flags_ = 0;
    // Key code mapped to the carbon mask that was held when a grab took the press.
    std::map<int, std::uint32_t> grabbedDown_;
    // Index of the first opened URL that no expect line has matched yet.
    std::size_t opened_ = 0;
    int changesSeen_ = 0;
};

// A test named after the file: "tap-held-too-long" is KeyPathScenarios.tap_held_too_long.
const bool registered = [] {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(TAVLIN_KEY_PATH_SCENARIOS, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".scenario") files.push_back(it->path());
    }
    // Sorting fixes the order in which the tests are registered and run.
    std::sort(files.begin(), files.end());
    // With no scenario found, one test named "found" plays none.scenario; if that file cannot be
    // read, TestBody's first assertion fails.
    if (files.empty()) {
        ::testing::RegisterTest("KeyPathScenarios", "found", nullptr, nullptr, __FILE__, __LINE__, []() -> LeaderKeyTest* {
            return new ScenarioTest(fs::path(TAVLIN_KEY_PATH_SCENARIOS) / "none.scenario");
        });
    }
    for (const auto& file : files) {
        std::string name = file.stem().string();
        std::replace(name.begin(), name.end(), '-', '_');
        ::testing::RegisterTest("KeyPathScenarios", name.c_str(), nullptr, nullptr, file.c_str(), 1,
                                [file]() -> LeaderKeyTest* { return new ScenarioTest(file); });
    }
    return true;
}();

} // namespace
} // namespace tavlin::test
