// Animated unit parts: read from their element, placed by the owner's
// rotation, stepped by their own frame time, and carried by a walking unit.

#include "UnitsFixture.h"

#include "system/XmlChild.h"
#include "system/effects/cAnimParts.h"
#include "system/drawing/cMatrix.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxAnimation2.h"

#include <cmath>

namespace {

using namespace units_test;

// The offset (10, -4) has the length sqrt(100 + 16) = sqrt(116), which both tests measure after
// placing. Its two numbers differ in size and sign, so swapped axes or a lost sign would move the
// placed point.
const char* const kRotor =
    "<rotor position=\"10,-4\" texture=\"game/units/units.png\" rect=\"0,0,32,32\" hotspot=\"16,16\" frames=\"3\" "
    "fps=\"10\"/>";

class AnimParts : public UnitsLevel {};

TEST_F(AnimParts, APartReadsItsOffsetPlaysItsFramesAndIsPlacedByTheOwnersRotation)
{
    // The still element names no frames and no fps, which makes it the one-frame case at the end
    // of this test.
    makeState(unitsFile(std::string("<truck>") + kRotor + "</truck><still position=\"1,2\" rect=\"0,0,8,8\"/>"));
    const cXmlHolder file{Engine::cString("game/units_100.xml")};
    const Engine::iXML* units = childOf(file.get(), "units");
    cAnimParts rotor(childOf(childOf(units, "truck"), "rotor"));
    EXPECT_FLOAT_EQ(rotor.getOffset().x, 10);
    EXPECT_FLOAT_EQ(rotor.getOffset().y, -4);
    gfxAnimation2& animation = *rotor.getAnimation();
    EXPECT_TRUE(animation.isPlaying());
    EXPECT_EQ(animation.getFrameCount(), 3);

    // 10 frames a second, looping.
    struct sStep {
        float dt;
        int frame;
    };
    // At 0.1 s a frame the steps add up to 0.05, 0.11, 0.21, 0.31 and 0.56 s. The fourth wraps
    // from frame 2 to 0, and the last passes two frame borders in one update: five frames in all,
    // and 5 mod 3 is 2.
    for (const sStep& s : {sStep{0.05f, 0}, sStep{0.06f, 1}, sStep{0.1f, 2}, sStep{0.1f, 0}, sStep{0.25f, 2}}) {
        rotor.update(s.dt);
        EXPECT_EQ(animation.getFrame(), s.frame) << s.dt;
    }

    for (float angle : {0.0f, 1.5707964f, 3.1415927f, -0.7f}) {
        SCOPED_TRACE(angle);
        cMatrix m;
        m.setAngle(angle);
        // The angle and the matrix are handed over separately, so they must describe the same
        // rotation. At angle 0 the part lands on (110, 46).
        rotor.place(Engine::cVector2(100, 50), angle, m);
        EXPECT_FLOAT_EQ(rotor.getAngle(), angle);
        EXPECT_NEAR(rotor.getPlacedPosition().x, 100 + m.m_m[0][0] * 10 + m.m_m[0][1] * -4, 1e-4f);
        EXPECT_NEAR(rotor.getPlacedPosition().y, 50 + m.m_m[1][0] * 10 + m.m_m[1][1] * -4, 1e-4f);
        // A rotation keeps the offset's length.
        const float dx = rotor.getPlacedPosition().x - 100;
        const float dy = rotor.getPlacedPosition().y - 50;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), std::sqrt(116.0f), 1e-3f);
    }

    // A one-frame part stays stopped.
    cAnimParts still(childOf(units, "still"));
    EXPECT_FALSE(still.getAnimation()->isPlaying());
    EXPECT_FLOAT_EQ(still.getOffset().y, 2);
}

TEST_F(AnimParts, AWalkingUnitCarriesItsPartsAtItsHeadingAndTintsThem)
{
    cEnemyManager& manager =
        start(unitsFile(unit("truck", 1, "kind=\"1\" speed=\"30\"", std::string("<animations>") + kRotor +
                                                                      "</animations>")));
    cEnemyBase* truck = manager.spawn(1, 0xFF00FF00u, 0, 0);
    ASSERT_EQ(truck->getParts().size(), 1u);
    // Twenty steps of 0.05 s make one second of walking. The part must be placed after the unit
    // has set its heading in the same update, or its angle would lag a step behind on a bend.
    for (int i = 0; i < 20; ++i)
        truck->update(0.05f);
    const cAnimParts& rotor = *truck->getParts().front();
    EXPECT_FLOAT_EQ(rotor.getAngle(), truck->getHeading());
    const float dx = rotor.getPlacedPosition().x - truck->getPosition().x;
    const float dy = rotor.getPlacedPosition().y - truck->getPosition().y;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), std::sqrt(116.0f), 1e-3f);
    // The colour given to spawn has to reach the part's own animation, since the part is a
    // separate picture from the unit.
    EXPECT_EQ(rotor.getAnimation()->getColor(), 0xFF00FF00u);
}

} // namespace
