/*
 * Drives a moment by hand: start sets its scale, hold and recovery, and each advance passes
 * seconds and returns the scale then in force, which is 1 when nothing runs.
 */
#include <gtest/gtest.h>

#include "engine/time/TimeScaleMoment.h"

using engine::TimeScaleMoment;

// Down at once, held, then back to 1 along a curve that never overshoots and rises throughout.
TEST(TimeScaleMoment, DropsHoldsAndEasesBackInRealTime) {
    TimeScaleMoment m;
    EXPECT_EQ(m.advance(0.1), 1) << "none started";
    m.start(0.3, 0.6, 0.3);
    EXPECT_TRUE(m.active());
    EXPECT_DOUBLE_EQ(m.scale(), 0.3);
    EXPECT_DOUBLE_EQ(m.advance(0.59), 0.3);
    double last = 0.3;
    // Thirty steps bring the total to 0.89 s out of 0.9, so the moment is still recovering; the
    // 0.02 after the loop crosses its end.
    for (int i = 0; i < 30; ++i) {
        const double s = m.advance(0.01);
        EXPECT_GE(s, last - 1e-12);
        EXPECT_LE(s, 1.0);
        last = s;
    }
    EXPECT_NEAR(m.advance(0.02), 1.0, 1e-12);
    EXPECT_FALSE(m.active());
    EXPECT_EQ(m.advance(1), 1);
}

TEST(TimeScaleMoment, OutOfRangeSettingsAreHeldToTheirLimits) {
    struct Case {
        double scale, hold, recover, after, want;
    };
    // A negative hold or recovery counts as zero: the third case is back at 1 without any time
    // passing, the fourth right at 0.2.
    for (const Case& c : {Case{-2, 0.5, 0, 0.1, 0}, Case{3, 0.5, 0, 0.1, 1}, Case{0.5, -1, 0, 0, 1}, Case{0.5, 0.2, -1, 0.2, 1}}) {
        TimeScaleMoment m;
        m.start(c.scale, c.hold, c.recover);
        EXPECT_DOUBLE_EQ(m.advance(c.after), c.want) << c.scale << " " << c.hold << " " << c.recover;
    }
    TimeScaleMoment m;
    m.start(0.3, 1, 1);
    m.stop();
    EXPECT_EQ(m.advance(0.1), 1) << "stopped";
}
