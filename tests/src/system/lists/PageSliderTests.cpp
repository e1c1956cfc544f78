// The page slider driven by scripted drags (turning, springing back, long
// drags, taps, a slide interrupted by a new touch, a page width of 0) and
// the page marker drawn headless with the dialog atlas's page dots.
#include "src/system/FontFixture.h"
#include "src/system/TouchScript.h"

#include "shell/cApp.h"
#include "system/lists/cPageMarker.h"
#include "system/lists/cSlidePage.h"
#include "system/drawing/gfxAnimation2.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// 1/64 s: a step of exactly 1.5625 units at the default speed.
constexpr float kDt = 1.0f / 64;

// Couples one scripted finger with one slider and advances both in fixed steps. Tests set the
// slider's fields directly, then call drag, release and settle in that order, since settle expects
// the finger to be up already.
class SlideRun {
public:
    explicit SlideRun(int pageCount, int page = 0)
    {
        slider.m_pageCount = pageCount;
        slider.m_currentPage = page;
    }

    bool update()
    {
        // The touch frame has to start before the slider updates, so that the slider reads this
        // frame's finger position and not the previous one.
        TouchScript::frame();
        return slider.update(kDt);
    }

    // Presses at x, moves by dx in steps of at most 10 units, one update per
    // position; the finger stays down.
    void drag(float x, float dx)
    {
        touch.press({x, 100});
        update();
        // Rounding up keeps a step within 10 units: -21 gives 3 steps of 7 and -250 gives 25 steps
        // of 10. A dx of 0 leaves just the press and its update.
        const int steps = static_cast<int>(std::ceil(std::fabs(dx) / 10));
        for (int i = 1; i <= steps; ++i) {
            touch.move({x + dx * static_cast<float>(i) / static_cast<float>(steps), 100});
            update();
        }
    }

    // Lifts the finger and runs the release frame.
    bool release()
    {
        touch.release();
        return update();
    }

    // Updates until idle (state 0, offset 0); answers the frames taken, -1
    // when a frame moved the offset by anything but one step (the last may
    // be shorter) or the slider never came to rest.
    int settle()
    {
        const float step = slider.m_speed * kDt;
        for (int frames = 0; frames < 1000; ++frames) {
            // State 0 alone does not mean rest, because a page springing back also runs in state 0
            // with an offset still to close. A slider that is already idle returns 0 frames.
            if (slider.m_state == 0 && slider.m_offset == 0)
                return frames;
            const float before = slider.m_offset;
            const int page = slider.m_currentPage;
            update();
            const float moved = std::fabs(slider.m_offset - before);
            // The offset is measured from the current page, so the frame that turns a page shifts
            // it by far more than one step. Both distance checks skip that frame.
            const bool pageTurned = slider.m_currentPage != page;
            if (!pageTurned && moved > step + 1e-4f)
                return -1;
            // A short step passes only if it lands exactly on 0; stopping short anywhere else
            // counts as a stall. The 1e-4 absorbs float rounding.
            if (!pageTurned && moved < step - 1e-4f && slider.m_offset != 0)
                return -1;
        }
        return -1;
    }

    TouchScript touch;
    cSlidePage slider;
};

TEST(PageSlider, AReleasedDragTurnsAPageOnlyPastTheThreshold)
{
    struct Case {
        const char* name;
        int pages, page;
        float dx;
        // 1 while sliding to the next page, 2 while sliding to the previous one, 0 when the
        // release turns no page and the offset merely springs back.
        int stateAfterRelease;
        int endPage;
    };
    const Case cases[] = {
        {"30 left turns to the next page", 3, 0, -30, 1, 1},
        {"21 left turns", 3, 0, -21, 1, 1},
        {"20 left springs back", 3, 0, -20, 0, 0},
        {"10 left springs back", 3, 0, -10, 0, 0},
        {"30 right turns to the previous page", 3, 1, 30, 2, 0},
        {"right on the first page springs back", 3, 0, 30, 0, 0},
        {"left on the last page springs back", 3, 2, -30, 0, 2},
        {"a single page never turns", 1, 0, -60, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlideRun run(c.pages, c.page);
        run.drag(200, c.dx);
        // The page follows the finger one to one while it is down, even past the first or last
        // page; the threshold matters only at the release.
        EXPECT_FLOAT_EQ(run.slider.m_offset, c.dx);
        EXPECT_FALSE(run.release());
        EXPECT_EQ(run.slider.m_state, c.stateAfterRelease);
        EXPECT_FALSE(run.slider.wasTapped());
        const int frames = run.settle();
        ASSERT_GE(frames, 0) << "moves one step per frame and comes to rest";
        EXPECT_EQ(run.slider.m_currentPage, c.endPage);
        EXPECT_EQ(run.slider.m_offset, 0);
        // The distance left after the release frame, at one step per frame.
        const float left = c.stateAfterRelease != 0 ? 100 - std::fabs(c.dx) : std::fabs(c.dx);
        const float step = 100 * kDt;
        // The release frame already moves one step, so it is taken off before counting. For -30,
        // 70 units are left: (70 - 1.5625) / 1.5625 = 43.8, so 44 frames. For -20 it is 11.8, so
        // 12. The 1e-4 keeps a quotient that rounds just above a whole number from adding a frame.
        EXPECT_EQ(frames, static_cast<int>(std::ceil((left - step) / step - 1e-4f))) << left;
    }
}

TEST(PageSlider, ALongDragTurnsOnePagePerPageWidthWhileTheFingerIsDown)
{
    SlideRun run(6, 2);
    run.drag(400, -250);
    EXPECT_EQ(run.slider.m_currentPage, 4);
    // From page 2, 250 units left turn two pages of 100 and leave -50. The finger is now at x =
    // 150.
    EXPECT_FLOAT_EQ(run.slider.m_offset, -50);
    EXPECT_EQ(run.slider.m_state, 0);

    // Dragging back right crosses the page boundary again.
    for (float x = 160; x <= 310; x += 10) {
        run.touch.move({x, 100});
        run.update();
    }
    // The finger went 160 units right, from 150 to 310: -50 + 160 = 110, which is one page back
    // with 10 left over.
    EXPECT_EQ(run.slider.m_currentPage, 3);
    EXPECT_FLOAT_EQ(run.slider.m_offset, 10);
}

TEST(PageSlider, TheOffsetStopsOnePageBeyondTheEnds)
{
    struct Case {
        int pages, page;
        float dx, offset;
    };
    // Both drags head off the end of the pages by 150, half a page more than the limit of 100, so
    // the clamp is what gets measured.
    for (const Case c : {Case{3, 0, 150, 100}, Case{3, 2, -150, -100}}) {
        SCOPED_TRACE(c.dx);
        SlideRun run(c.pages, c.page);
        run.drag(240, c.dx);
        EXPECT_FLOAT_EQ(run.slider.m_offset, c.offset);
        EXPECT_EQ(run.slider.m_currentPage, c.page);
        run.release();
        // Even a full page of offset, well past the turning threshold, starts no turn when there
        // is no page on that side.
        EXPECT_EQ(run.slider.m_state, 0);
        EXPECT_GE(run.settle(), 0);
        EXPECT_EQ(run.slider.m_currentPage, c.page);
    }
}

TEST(PageSlider, AReleaseThatBarelyMovedIsATapForOneFrame)
{
    SlideRun run(3, 1);
    run.drag(123, 1);
    EXPECT_FALSE(run.slider.wasTapped());
    run.release();
    Engine::cVector2 at;
    EXPECT_TRUE(run.slider.wasTapped(&at));
    // The tap reports where the finger was lifted, 123 + 1, not where it was pressed.
    EXPECT_FLOAT_EQ(at.x, 124);
    EXPECT_FLOAT_EQ(at.y, 100);
    // The next update clears the tap, so a caller has to ask between the release frame and the one
    // after it.
    run.update();
    EXPECT_FALSE(run.slider.wasTapped());
    EXPECT_EQ(run.slider.m_currentPage, 1);
}

TEST(PageSlider, ATouchDuringASlideTakesThePagesFromWhereTheyAre)
{
    SlideRun run(3, 0);
    run.drag(300, -30);
    run.release();
    for (int i = 0; i < 5; ++i)
        run.update();
    ASSERT_EQ(run.slider.m_state, 1);
    const float sliding = run.slider.m_offset;
    // The release frame and five more updates move 6 * 1.5625 = 9.375 units, taking the offset to
    // about -39.4.
    ASSERT_LT(sliding, -30);

    // The new press is far from x = 270, where the first drag ended. If the slider measured from
    // the old finger position, the offset would jump here.
    run.touch.press({50, 100});
    EXPECT_TRUE(run.update()) << "down while the slide runs";
    EXPECT_FLOAT_EQ(run.slider.m_offset, sliding);
    run.release();
    // The finger did not move this time, yet the held offset is still past the threshold, so the
    // turn resumes instead of springing back.
    EXPECT_EQ(run.slider.m_state, 1);
    EXPECT_GE(run.settle(), 0);
    EXPECT_EQ(run.slider.m_currentPage, 1);
}

TEST(PageSlider, APointerConsumedByAnEarlierLayerDoesNotDrag)
{
    SlideRun run(3, 0);
    run.touch.press({300, 100});
    for (float x = 290; x >= 200; x -= 10) {
        run.touch.move({x, 100});
        TouchScript::frame();
        // Consuming has to come between the frame start and the slider's update, which is why this
        // loop does not use run.update().
        cApp::consumeTouch(0);   // a dialog above handled the touch
        run.slider.update(kDt);
    }
    EXPECT_EQ(run.slider.m_offset, 0);
    EXPECT_FALSE(run.slider.m_dragging);
    run.release();
    // The release frame is not consumed, but no drag had begun, so the 100 units the finger
    // travelled turn nothing.
    EXPECT_EQ(run.slider.m_state, 0);
    EXPECT_EQ(run.slider.m_currentPage, 0);
}

TEST(PageSlider, APageWidthOfZeroIsRefusedWithALogLine)
{
    LogCapture log;
    SlideRun run(4, 1);
    run.slider.m_pageWidth = 0;
    run.drag(300, -250);   // would divide by the page width
    run.release();
    for (int i = 0; i < 10; ++i)
        run.update();
    EXPECT_EQ(run.slider.m_currentPage, 1);
    EXPECT_EQ(run.slider.m_offset, 0);
    // The drag, the release and the ten idle frames make 37 updates with a width of 0, and
    // together they may log just one line.
    EXPECT_EQ(log.count("page width 0"), 1) << log.text();

    // With a width again the slider works.
    run.slider.m_pageWidth = 100;
    // The same slider is used again, so this also shows that the refused drag left no state behind
    // to disturb the next one.
    run.drag(300, -30);
    run.release();
    EXPECT_GE(run.settle(), 0);
    EXPECT_EQ(run.slider.m_currentPage, 2);
}

// ---- page marker ----------------------------------------------------------------

class PageMarkerTest : public DrawingFixture {
protected:
    void SetUp() override
    {
        m_width = 480;
        m_height = 320;
        const std::string pack = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/";
        for (const char* name : {"atlases.xml", "atlases/sprites.png", "atlases/sprites_map.xml", "atlases/dialog.png",
                                 "atlases/dialog_map.xml"})
            m_files[name] = readWholeFile(pack + name);
        // The screen size and the pack files are set before the base SetUp runs, so that they are
        // in place when it starts.
        DrawingFixture::SetUp();
        // Dropping the marker through this hook releases it during the fixture's own shutdown; as
        // a plain member it would outlive TearDown.
        m_beforeStop = [this] { marker.reset(); };
    }

    // A marker from a screen element; markerPosition "" leaves it at (0, 0).
    cPageMarker& make(const std::string& markerPosition = "")
    {
        // With an empty argument the attribute is left out altogether, not written as an empty
        // value.
        const std::string position = markerPosition.empty() ? "" : " position=\"" + markerPosition + "\"";
        // The hotspot 6,6 is the middle of the 12 x 12 dot, so a pixel read at a dot's position
        // falls inside the dot and not on its edge.
        auto xml = parse("<screen><page_marker position_y=\"300\" delta=\"20\">"
                         "<marker texture=\"dialog/page_dots\" rect=\"48,0,12,12\" frames=\"2\" hotspot=\"6,6\"" +
                         position + "/></page_marker></screen>");
        // A second call destroys the previous marker, so a reference returned earlier is no longer
        // valid.
        marker = std::make_unique<cPageMarker>(xml.get());
        return *marker;
    }

    // 'C' current dot, 'o' other dot, '.' nothing, at each x on row y.
    std::string row(const std::vector<int>& xs, int y)
    {
        // A colour matching none of the three becomes '?', so a wrong or blended pixel shows up in
        // the compared string instead of passing as background.
        std::string out;
        for (int x : xs) {
            const sRGBA p = pixel(x, y);
            if (nearColor(p, sRGBA{255, 255, 255, 255}, 4))
                out += 'C';
            else if (nearColor(p, sRGBA{120, 120, 130, 255}, 4))
                out += 'o';
            else if (nearColor(p, sRGBA{0, 0, 0, 255}, 4))
                out += '.';
            else
                out += '?';
        }
        return out;
    }

    std::unique_ptr<cPageMarker> marker;
};

TEST_F(PageMarkerTest, TheRowIsCentredAndHighlightsTheCurrentPage)
{
    cPageMarker& m = make();
    EXPECT_FLOAT_EQ(m.m_markerX, 250);   // (480 + 20) / 2: placed before the page count is known
    EXPECT_FLOAT_EQ(m.m_markerY, 300);
    m.m_pageCount = 5;
    // Five dots 20 apart centred on 250 start at 250 - 2 * 20 = 210 and end at 290. The probes at
    // 190 and 310 check that no extra dot is drawn on either side.
    const std::vector<int> xs = {190, 210, 230, 250, 270, 290, 310};
    const char* expected[] = {".Coooo.", ".oCooo.", ".ooCoo.", ".oooCo.", ".ooooC."};
    for (int page = 0; page < 5; ++page) {
        m.m_currentPage = page;
        drawFrame([&] { m.draw(); });
        EXPECT_EQ(row(xs, 300), expected[page]) << "page " << page;
    }
}

TEST_F(PageMarkerTest, TheMarkerFollowsTheSlidersPage)
{
    cPageMarker& m = make();
    SlideRun run(3, 0);
    m.m_pageCount = run.slider.m_pageCount;
    const std::vector<int> xs = {230, 250, 270};
    std::string seen;
    for (int turn = 0; turn < 3; ++turn) {
        // Marker and slider do not know each other; the page has to be copied across before the
        // marker is drawn.
        m.m_currentPage = run.slider.m_currentPage;
        drawFrame([&] { m.draw(); });
        seen += row(xs, 300) + " ";
        // 40 units left turn the page on the first two rounds. On the third the slider is on its
        // last page and springs back, which still settles.
        run.drag(300, -40);
        run.release();
        ASSERT_GE(run.settle(), 0);
    }
    EXPECT_EQ(seen, "Coo oCo ooC ");
    savePng();
}

TEST_F(PageMarkerTest, NothingIsDrawnBelowTwoPagesOrWithoutAMarker)
{
    cPageMarker& m = make();
    m.m_pageCount = 1;
    drawFrame([&] { m.draw(); });
    int x0, y0, x1, y1;
    // No lit pixel at all, so the single dot is left out too.
    EXPECT_FALSE(litBounds(x0, y0, x1, y1));

    auto xml = parse("<screen/>");
    cPageMarker none(xml.get());
    EXPECT_EQ(none.m_marker, nullptr);
    // Three pages would call for a row of dots, so drawing gets past the page count check and has
    // to cope with the null marker.
    none.m_pageCount = 3;
    drawFrame([&] { none.draw(); });
    EXPECT_FALSE(litBounds(x0, y0, x1, y1));
}

TEST_F(PageMarkerTest, AMarkerWithItsOwnPlaceStaysThere)
{
    cPageMarker& m = make("100,50");
    EXPECT_FLOAT_EQ(m.m_markerX, 100);
    EXPECT_FLOAT_EQ(m.m_markerY, 50);
    m.m_pageCount = 2;
    m.m_currentPage = 1;
    drawFrame([&] { m.draw(); });
    // Two dots 20 apart are centred on the given x of 100, so they sit at 90 and 110 with the
    // second one current.
    EXPECT_EQ(row({80, 90, 110, 120}, 50), ".oC.");
}

} // namespace
