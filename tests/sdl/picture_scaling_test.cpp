// The picture in a client area that is not its size, by the scaling setting.
#include "platform/sdl/picture_scaling.h"

#include <gtest/gtest.h>

namespace {

using platform::Rect;
using platform::sdl::PictureScaling;

TEST(PictureScaling, DestinationByModeAndClientArea) {
    struct Case {
        PictureScaling mode;
        int32_t clientWidth, clientHeight;
        Rect expected;
    };
    const Case cases[] = {
        {PictureScaling::Integer, 320, 240, {0, 0, 320, 240}},
        {PictureScaling::Integer, 639, 479, {159, 119, 479, 359}},  // still once
        {PictureScaling::Integer, 640, 480, {0, 0, 640, 480}},
        {PictureScaling::Integer, 1000, 500, {180, 10, 820, 490}},  // the height limits it to twice
        {PictureScaling::Integer, 1920, 1080, {320, 60, 1600, 1020}},  // four times
        {PictureScaling::Stretch, 1000, 500, {0, 0, 1000, 500}},
        {PictureScaling::Aspect4x3, 1000, 500, {167, 0, 833, 500}},
        {PictureScaling::Aspect4x3, 400, 1000, {0, 350, 400, 650}},
        {PictureScaling::Aspect4x3, 640, 480, {0, 0, 640, 480}},
        {PictureScaling::Aspect4x3, 30000, 30000, {0, 3750, 30000, 26250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", " << c.clientWidth << "x" << c.clientHeight);
        Rect d{-1, -1, -1, -1};
        ASSERT_TRUE(platform::sdl::ScalePicture(c.mode, c.clientWidth, c.clientHeight, 320, 240, d));
        EXPECT_EQ(d, c.expected);
    }
}

// Smaller than the picture in either direction: the front end's crop and pan stay.
TEST(PictureScaling, AClientAreaSmallerThanThePictureIsLeftToTheFrontEnd) {
    for (const PictureScaling mode : {PictureScaling::Integer, PictureScaling::Stretch, PictureScaling::Aspect4x3})
        for (const auto& [w, h] : {std::pair{319, 240}, std::pair{1000, 239}, std::pair{0, 0}}) {
            Rect d{1, 2, 3, 4};
            EXPECT_FALSE(platform::sdl::ScalePicture(mode, w, h, 320, 240, d));
            EXPECT_EQ(d, (Rect{1, 2, 3, 4}));
        }
}

}  // namespace
