// The widget list under scripted touches: depth order, capture and hover, the
// press and release edges, clipping, disabled widgets, the pointer state
// resets and widgets taken out of the list by a callback during the walk.
#include "src/system/TouchScript.h"

#include "system/widgets/guiManager.h"
#include "system/widgets/guiObject.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Engine::cRect;
using Engine::cVector2;

namespace {

constexpr float kDt = 1.0f / 60.0f;

cRect rect(float left, float top, float right, float bottom)
{
    cRect r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    r.empty = false;
    return r;
}

// A rectangle that records every call as "name.call" into a shared log.
// onClick answers pressResult on the press edge and releaseResult on the
// release edge; its hook may delete the widget, so nothing of it is used
// after the hook.
class RectWidget : public guiObject {
public:
    RectWidget(int id, std::string name, const cRect& area, std::vector<std::string>& log)
        : guiObject(id), m_name(std::move(name)), m_area(area), m_log(log) {}
    ~RectWidget() override { note("~"); }

    void draw() override { note("draw"); }
    int update(float) override
    {
        ++m_updates;
        note("update");
        return m_id;
    }
    void onShow() override { note("show"); }
    void onHide() override { note("hide"); }
    void reset() override { note("reset"); }
    bool hitTest(const cVector2& point) override
    {
        m_lastHit = point;
        return m_area.isInside(cVector2(point.x - m_offset.x, point.y - m_offset.y));
    }
    int onClick(bool down) override
    {
        note(down ? "press" : "release");
        const int result = down ? m_pressResult : m_releaseResult;
        if (m_clickHook) {
            const std::function<void(bool)> hook = m_clickHook;
            hook(down);
        }
        return result;
    }
    void setHovered(bool hovered) override
    {
        m_hovered = hovered;
        note(hovered ? "hover1" : "hover0");
    }
    void onMove(const cVector2&) override { note("move"); }
    void setColor(uint32_t color) override
    {
        guiObject::setColor(color);
        note("color");
    }
    cVector2 getPosition() override { return m_position; }
    void setPosition(const cVector2& position) override { m_position = position; }
    void reloadTextures() override { note("reload"); }

    std::string m_name;
    cRect m_area;
    std::vector<std::string>& m_log;
    int m_updates = 0;
    cVector2 m_lastHit{-1, -1};
    cVector2 m_position;
    int m_pressResult = 0;
    int m_releaseResult = 1;
    std::function<void(bool)> m_clickHook;

private:
    void note(const char* what) { m_log.push_back(m_name + "." + what); }
};

class GuiManagerTest : public ::testing::Test {
protected:
    // The log outlives the list: the widgets' destructors write to it.
    std::vector<std::string> log;
    TouchScript touch;
    std::unique_ptr<guiManager> widgets = std::make_unique<guiManager>();
    bool captured = false;

    RectWidget* add(int id, const std::string& name, const cRect& area, float depth = 0.0f)
    {
        auto* widget = new RectWidget(id, name, area, log);
        widget->m_depth = depth;
        widgets->addObject(widget);
        return widget;
    }

    // One frame: frame start, then the list's dispatch; the log holds what
    // this frame did.
    int step()
    {
        log.clear();
        touch.frame();
        return widgets->processInput(kDt, &captured);
    }

    // The calls the named widget received in the log, without the name and
    // without its updates.
    std::string of(const std::string& name) const
    {
        std::string out;
        const std::string prefix = name + ".";
        for (const auto& entry : log)
            if (entry.compare(0, prefix.size(), prefix) == 0 && entry != prefix + "update")
                out += (out.empty() ? "" : " ") + entry.substr(prefix.size());
        return out;
    }

    std::string names() const
    {
        std::string out;
        for (guiObject* object : widgets->getObjects())
            out += static_cast<RectWidget*>(object)->m_name;
        return out;
    }
};

const cRect kFull = rect(0, 0, 400, 300);

} // namespace

TEST_F(GuiManagerTest, WidgetsWithoutDepthStackInInsertionOrderBelowExplicitDepths)
{
    RectWidget* a = add(1, "a", kFull);
    RectWidget* b = add(2, "b", kFull);
    RectWidget* c = add(3, "c", kFull);
    EXPECT_FLOAT_EQ(a->m_depth, 0.00001f);
    EXPECT_FLOAT_EQ(b->m_depth, 0.00002f);
    EXPECT_FLOAT_EQ(c->m_depth, 0.00003f);
    EXPECT_EQ(names(), "abc");

    // The last added draws on top and is tested first.
    log.clear();
    widgets->draw();
    EXPECT_EQ(log, (std::vector<std::string>{"a.draw", "b.draw", "c.draw"}));
    touch.press({10, 10});
    step();
    EXPECT_EQ(of("c"), "hover1 move press");
    EXPECT_EQ(of("b"), "hover0");
    EXPECT_EQ(of("a"), "hover0");

    // An explicit depth sorts in; widgets added later still stack below it.
    add(4, "x", kFull, 0.001f);
    add(5, "w", kFull, 0.0005f);
    RectWidget* d = add(6, "d", kFull);
    EXPECT_FLOAT_EQ(d->m_depth, 0.00004f);
    EXPECT_EQ(names(), "abcdwx");

    // The list deletes last to first.
    log.clear();
    widgets.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"x.~", "w.~", "d.~", "c.~", "b.~", "a.~"}));
}

TEST_F(GuiManagerTest, HiddenWidgetsAreUpdatedButNeitherDrawnNorHit)
{
    RectWidget* below = add(1, "below", kFull);
    RectWidget* hidden = add(2, "hidden", kFull);
    widgets->setVisible(2, false);
    log.clear();
    widgets->draw();
    EXPECT_EQ(log, (std::vector<std::string>{"below.draw"}));

    touch.press({10, 10});
    step();
    touch.release();
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(of("hidden"), "");
    EXPECT_EQ(hidden->m_updates, 2);
    EXPECT_EQ(below->m_updates, 2);
}

TEST_F(GuiManagerTest, OnlyTheTopOfOverlappingWidgetsIsPressedAndReleased)
{
    add(1, "low", rect(0, 0, 100, 100));
    add(2, "top", rect(50, 50, 150, 150));
    touch.press({75, 75});
    EXPECT_EQ(step(), 0);
    EXPECT_TRUE(captured);
    EXPECT_EQ(of("top"), "hover1 move press");
    EXPECT_EQ(of("low"), "hover0");

    // Held: moved, no second edge.
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(of("top"), "hover1 move");

    touch.release();
    EXPECT_EQ(step(), 2);
    EXPECT_TRUE(captured);
    EXPECT_EQ(of("top"), "hover1 release hover0");
    EXPECT_EQ(of("low"), "hover0");
}

TEST_F(GuiManagerTest, DraggingOffAndBackKeepsTheCaptureAndReleasingOffCompletesNothing)
{
    RectWidget* button = add(7, "button", rect(0, 0, 100, 100));
    add(8, "other", rect(200, 0, 300, 100));

    struct sCase {
        float releaseX;   // where the finger is lifted after coming back
        int result;
    };
    for (const sCase& c : {sCase{50, 7}, sCase{250, 0}}) {
        SCOPED_TRACE(c.releaseX);
        touch.press({50, 50});
        step();
        EXPECT_TRUE(button->m_hovered);

        // Off the button and onto another widget: the capture stays.
        touch.move({250, 50});
        EXPECT_EQ(step(), 0);
        EXPECT_TRUE(captured);
        EXPECT_EQ(of("button"), "hover0");
        EXPECT_EQ(of("other"), "hover0");

        touch.move({50, 50});
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(of("button"), "hover1 move");

        touch.move({c.releaseX, 50});
        step();
        touch.release();
        EXPECT_EQ(step(), c.result);
        EXPECT_FALSE(button->m_hovered);
        EXPECT_EQ(of("other").find("release"), std::string::npos);
        EXPECT_EQ(of("button").find("release") != std::string::npos, c.result != 0);
    }
}

TEST_F(GuiManagerTest, TheReleaseIsJudgedWhereTheFingerWasLastSeen)
{
    RectWidget* widget = add(3, "w", kFull);
    touch.press({10, 20});
    step();
    touch.move({60, 70});
    step();
    touch.release();
    EXPECT_EQ(step(), 3);
    EXPECT_FLOAT_EQ(widget->m_lastHit.x, 60);
    EXPECT_FLOAT_EQ(widget->m_lastHit.y, 70);
    // Idle frames keep testing there: captured and released again each frame.
    EXPECT_EQ(step(), 0);
    EXPECT_TRUE(captured);
    EXPECT_EQ(of("w"), "hover1 hover0");
    EXPECT_FLOAT_EQ(widget->m_lastHit.x, 60);
}

TEST_F(GuiManagerTest, OutsideTheClipRectangleNoWidgetIsReachedButAllAreUpdated)
{
    RectWidget* shown = add(1, "shown", kFull);
    RectWidget* hidden = add(2, "hidden", kFull);
    widgets->setVisible(2, false);
    const cRect clip = rect(100, 100, 200, 200);
    widgets->setClipRect(&clip);

    struct sCase {
        cVector2 point;
        bool inside;
    };
    const sCase cases[] = {
        {{100, 100}, true},  {{199.5f, 150}, true}, {{150, 199.5f}, true}, {{200, 150}, false},
        {{150, 200}, false}, {{99.9f, 150}, false}, {{250, 250}, false},
    };
    int frames = 0;
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        touch.press(c.point);
        EXPECT_EQ(step(), 0);
        touch.release();
        EXPECT_EQ(step(), c.inside ? 1 : 0);
        frames += 2;
        EXPECT_EQ(shown->m_updates, frames);
        EXPECT_EQ(hidden->m_updates, frames);
        EXPECT_EQ(of("shown").empty(), !c.inside);
    }

    // Without the clip every point reaches the widgets again.
    widgets->setClipRect(nullptr);
    touch.press({250, 250});
    step();
    touch.release();
    EXPECT_EQ(step(), 1);
}

TEST_F(GuiManagerTest, ADisabledWidgetOnTopSwallowsTheTouch)
{
    RectWidget* below = add(1, "below", kFull);
    RectWidget* top = add(2, "top", rect(0, 0, 100, 100));
    widgets->setEnabled(2, false);
    touch.press({50, 50});
    EXPECT_EQ(step(), 0);
    EXPECT_TRUE(captured);
    EXPECT_EQ(of("top"), "");
    EXPECT_EQ(of("below"), "hover0");
    touch.release();
    EXPECT_EQ(step(), 0);
    EXPECT_TRUE(captured);
    EXPECT_FALSE(below->m_hovered);
    EXPECT_FALSE(top->m_hovered);
    EXPECT_EQ(of("below"), "hover0");

    // Enabled again, the capture stays with the widget on top.
    widgets->setEnabled(2, true);
    touch.press({50, 50});
    step();
    EXPECT_EQ(of("top"), "hover1 move press");
}

TEST_F(GuiManagerTest, AListFirstRunWhileTheFingerIsDownSeesAPressEdge)
{
    touch.press({50, 50});
    touch.frame();   // the finger came down before the list existed
    touch.frame();
    add(4, "w", kFull);
    step();
    EXPECT_EQ(of("w"), "hover1 move press");
    step();
    EXPECT_EQ(of("w"), "hover1 move");
}

// reset and onHide drop the pointer state (the next frame sees a press edge
// again), un-hover or hide; reset never calls the widgets' own reset.
TEST_F(GuiManagerTest, ResetAndHideDropThePointerState)
{
    struct sCase {
        const char* name;
        std::function<void(guiManager&)> call;
        std::string calls;   // what each widget received from the call
    };
    const sCase cases[] = {
        {"reset", [](guiManager& m) { m.reset(); }, "hover0"},
        {"onHide", [](guiManager& m) { m.onHide(); }, "hide"},
    };
    RectWidget* button = add(1, "button", rect(0, 0, 100, 100));
    add(2, "other", rect(200, 0, 300, 100));
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        touch.press({50, 50});
        step();
        step();
        ASSERT_TRUE(button->m_hovered);
        log.clear();
        c.call(*widgets);
        EXPECT_EQ(of("button"), c.calls);
        EXPECT_EQ(of("other"), c.calls);
        if (std::string(c.name) == "reset") {
            EXPECT_FALSE(button->m_hovered);
        }
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(of("button"), "hover1 move press");
        touch.release();
        EXPECT_EQ(step(), 1);
    }
}

TEST_F(GuiManagerTest, HidingTheCapturedWidgetUnhoversItAndDropsTheCapture)
{
    RectWidget* button = add(1, "button", rect(0, 0, 100, 100));
    touch.press({50, 50});
    step();
    log.clear();
    widgets->setVisible(1, false);
    EXPECT_EQ(of("button"), "hover0");
    EXPECT_FALSE(button->m_hovered);
    step();
    EXPECT_FALSE(captured);
    touch.release();
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(of("button"), "");
}

TEST_F(GuiManagerTest, ByIdOperationsReachTheFirstWidgetInDepthOrder)
{
    RectWidget* first = add(5, "first", kFull);
    RectWidget* second = add(5, "second", kFull);
    EXPECT_EQ(widgets->getObject(5), first);
    EXPECT_EQ(widgets->getObject(9), nullptr);
    widgets->setObjectPosition(5, {3, 4});
    EXPECT_FLOAT_EQ(first->m_position.x, 3);
    EXPECT_FLOAT_EQ(second->m_position.x, 0);

    // Removing the captured widget drops the capture; it is not deleted.
    touch.press({10, 10});
    step();
    EXPECT_EQ(of("second"), "hover1 move press");
    log.clear();
    std::unique_ptr<guiObject> removed(widgets->removeObject(5));
    EXPECT_EQ(removed.get(), first);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(widgets->removeObject(5), second);
    widgets->addObject(second);
    // Back in the list under the held finger: captured again, no press edge.
    step();
    EXPECT_TRUE(captured);
    EXPECT_EQ(of("second"), "hover1 move");

    widgets->deleteObject(9);
    EXPECT_EQ(widgets->getObjects().size(), 1u);
    log.clear();
    widgets->deleteObject(5);
    EXPECT_EQ(log, (std::vector<std::string>{"second.~"}));
    EXPECT_TRUE(widgets->getObjects().empty());
}

TEST_F(GuiManagerTest, BroadcastsReachEveryWidget)
{
    RectWidget* a = add(1, "a", kFull);
    RectWidget* b = add(2, "b", kFull);
    widgets->setColor(0x80112233u);
    widgets->setOffset({10, 20});
    log.clear();
    widgets->onShow();
    widgets->reloadTextures();
    EXPECT_EQ(log, (std::vector<std::string>{"a.show", "b.show", "a.reload", "b.reload"}));
    for (RectWidget* w : {a, b}) {
        EXPECT_EQ(w->m_color, 0x80112233u);
        EXPECT_FLOAT_EQ(w->getOffset().x, 10);
        EXPECT_FLOAT_EQ(w->getOffset().y, 20);
    }
}

TEST_F(GuiManagerTest, NullAndRepeatedWidgetsAreRefused)
{
    LogCapture lines;
    RectWidget* a = add(1, "a", kFull);
    widgets->addObject(nullptr);
    widgets->addObject(a);
    EXPECT_EQ(widgets->getObjects().size(), 1u);
    EXPECT_EQ(lines.count("(WW) guiManager::addObject"), 2) << lines.text();
    // Deleted exactly once with the list.
    log.clear();
    widgets.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"a.~"}));
}

// A click callback takes widgets out of the list while the walk runs: the
// walk goes on with the others, never calls a widget taken out, and deletes
// the deleted ones only after the walk.
TEST_F(GuiManagerTest, WidgetsTakenOutByACallbackAreNeverTouchedAgain)
{
    struct sCase {
        const char* name;
        std::function<void(guiManager&, std::unique_ptr<guiObject>&)> action;
        std::vector<std::string> gone;        // taken out of the list
        std::vector<std::string> destroyed;   // deleted by the end of the frame
        bool listDeletes;                     // the list deletes them (after the walk)
    };
    using Kept = std::unique_ptr<guiObject>;
    const sCase cases[] = {
        {"delete itself", [](guiManager& m, Kept&) { m.deleteObject(3); }, {"top"}, {"top"}, true},
        {"delete a lower one", [](guiManager& m, Kept&) { m.deleteObject(2); }, {"low"}, {"low"}, true},
        {"remove a lower one", [](guiManager& m, Kept& kept) { kept.reset(m.removeObject(2)); }, {"low"}, {}, false},
        // The caller deletes what it removed at once.
        {"remove and delete itself", [](guiManager& m, Kept& kept) { kept.reset(m.removeObject(3)); kept.reset(); },
         {"top"}, {"top"}, false},
        {"clear", [](guiManager& m, Kept&) { m.clear(); }, {"top", "low", "side"}, {"top", "low", "side"}, true},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        widgets = std::make_unique<guiManager>();
        add(1, "side", rect(300, 0, 400, 100));
        add(2, "low", rect(0, 0, 100, 100));
        RectWidget* top = add(3, "top", rect(0, 0, 100, 100));
        std::unique_ptr<guiObject> kept;
        bool unlinkedAtOnce = false;
        top->m_clickHook = [&](bool down) {
            if (down)
                return;
            log.push_back("hook");
            c.action(*widgets, kept);
            unlinkedAtOnce = true;
            for (guiObject* object : widgets->getObjects())
                for (const std::string& name : c.gone)
                    unlinkedAtOnce = unlinkedAtOnce && static_cast<RectWidget*>(object)->m_name != name;
        };
        touch.press({50, 50});
        step();
        touch.release();
        // The click completed before the callback ran: its id is the result.
        EXPECT_EQ(step(), 3);
        EXPECT_TRUE(unlinkedAtOnce);
        log.push_back("returned");

        // After the hook, a widget taken out gets nothing but its destructor,
        // and destructors run after every other call of the walk.
        const auto hook = std::find(log.begin(), log.end(), "hook");
        ASSERT_NE(hook, log.end());
        const auto firstDeath =
            std::find_if(log.begin(), log.end(), [](const std::string& e) { return e.size() > 2 && e.substr(e.size() - 2) == ".~"; });
        for (auto it = hook + 1; it != log.end(); ++it) {
            for (const std::string& name : c.gone)
                EXPECT_TRUE(it->compare(0, name.size() + 1, name + ".") != 0 || *it == name + ".~") << *it;
            if (c.listDeletes && it >= firstDeath && *it != "returned") {
                EXPECT_EQ(it->substr(it->size() - 2), ".~") << *it;
            }
        }
        std::vector<std::string> deaths;
        for (const std::string& entry : log)
            if (entry.size() > 2 && entry.substr(entry.size() - 2) == ".~")
                deaths.push_back(entry.substr(0, entry.size() - 2));
        std::vector<std::string> expected = c.destroyed;
        std::sort(deaths.begin(), deaths.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(deaths, expected);

        // The walk went on: the lowest widget was still updated unless it
        // was taken out too.
        const bool sideGone = std::find(c.gone.begin(), c.gone.end(), "side") != c.gone.end();
        EXPECT_EQ(std::count(log.begin(), log.end(), "side.update"), sideGone ? 0 : 1);
        // The list goes on with what is left: an idle frame captures the
        // widget left under the last point, if any.
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(captured, c.gone.size() < 3);
        widgets.reset();
        kept.reset();
    }
}
