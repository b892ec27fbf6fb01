#include <gtest/gtest.h>

#include <vector>

#include "core/machine_state.h"
#include "renderer_fixture.h"
#include "support/fresh_console.h"
#include "video/renderer.h"
#include "video/vdc.h"

namespace {

using orbek_test::FreshConsole;
using video_test::SetRegister;

struct LineEvent {
    uint32_t line;  // line counter after the render call
    uint16_t status;
    bool irq;
};

// Render a line as the scheduler does: a finished frame is handed over and
// the next one started before the line's events.
void RenderLine(Console& con) {
    if (render_line(con))
        frame_start(con);
}

// One frame from line counter 0 as the scheduler runs it: render, then the
// events; every line whose status or request is not the quiet default is kept.
std::vector<LineEvent> FrameEvents(Console& con) {
    std::vector<LineEvent> events;
    for (int i = 0; i < 241; ++i) {
        RenderLine(con);
        con.machine.irqPending = 0;
        vdc_line_events(con);
        const bool irq = con.machine.irqPending & 0x02;
        if (con.vdc.status != 0 || irq)
            events.push_back({con.vdc.line_counter, con.vdc.status, irq});
    }
    return events;
}

bool operator==(const LineEvent& a, const LineEvent& b) {
    return a.line == b.line && a.status == b.status && a.irq == b.irq;
}

void PrintTo(const LineEvent& e, std::ostream* os) {
    *os << "{line " << e.line << ", status " << e.status << ", irq " << e.irq << "}";
}

struct EventCase {
    uint16_t control;
    uint16_t rasterCompare;
    uint8_t irqDisable;
    std::vector<LineEvent> events;
};

class VdcLineEvents : public testing::TestWithParam<EventCase> {};

TEST_P(VdcLineEvents, StatusAndIrq1FollowTheLineCounter) {
    const EventCase& c = GetParam();
    FreshConsole fresh;
    Console& con = fresh.con;
    SetRegister(con, VdcRegControl, c.control);
    SetRegister(con, VdcRegRasterCompare, c.rasterCompare);
    con.machine.irqDisable = c.irqDisable;
    EXPECT_EQ(FrameEvents(con), c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VdcLineEvents,
    testing::Values(
        // Vertical blank shows for one line per frame, with or without its interrupt.
        EventCase{0x0000, 0, 0x00, {{240, 0x20, false}}},
        EventCase{0x0008, 0, 0x00, {{240, 0x20, true}}},
        EventCase{0x0008, 0, 0x02, {{240, 0x20, false}}},  // masked: the request is lost
        EventCase{0x0008, 0, 0x05, {{240, 0x20, true}}},   // other mask bits do not matter
        // Raster compare counts from 64: RCR - 64 is the line counter that matches.
        EventCase{0x0004, 64 + 100, 0x00, {{100, 0x04, true}, {240, 0x20, false}}},
        EventCase{0x0000, 64 + 100, 0x00, {{240, 0x20, false}}},
        EventCase{0x0004, 65, 0x00, {{1, 0x04, true}, {240, 0x20, false}}},
        EventCase{0x0004, 64, 0x00, {{240, 0x20, false}, {0, 0x04, true}}},  // just after the frame end
        EventCase{0x0004, 304, 0x00, {{240, 0x24, true}}},
        EventCase{0x000C, 304, 0x00, {{240, 0x24, true}}},
        EventCase{0x0004, 63, 0x00, {{240, 0x20, false}}},
        EventCase{0x0004, 305, 0x00, {{240, 0x20, false}}},
        EventCase{0x0004, 0xFFC0, 0x00, {{240, 0x20, false}}},  // no 16-bit wrap to a match
        EventCase{0x000C, 64 + 10, 0x02, {{10, 0x04, false}, {240, 0x20, false}}}));

TEST(VdcLineEventsOnce, Irq1IsRaisedOncePer241LinesAndStaysPendingUntilTaken) {
    FreshConsole fresh;
    Console& con = fresh.con;
    SetRegister(con, VdcRegControl, 0x0008);
    con.machine.irqDisable = 0;
    con.machine.irqPending = 0x80;
    int raised = 0;
    for (int i = 0; i < 3 * 241; ++i) {
        RenderLine(con);
        vdc_line_events(con);
        if (con.machine.irqPending & 0x02) {
            ++raised;
            EXPECT_EQ(con.vdc.line_counter, 240u);
            con.machine.irqPending &= ~0x02;  // as taking it does
        }
    }
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(con.machine.irqPending, 0x80);  // other requests untouched
}

TEST(VdcLineEventsOnce, AMaskedEventDoesNotComeBackWhenTheMaskClears) {
    FreshConsole fresh;
    Console& con = fresh.con;
    SetRegister(con, VdcRegControl, 0x0008);
    con.machine.irqDisable = 0x02;
    con.machine.irqPending = 0;
    con.vdc.line_counter = 240;
    vdc_line_events(con);
    con.machine.irqDisable = 0;
    con.vdc.line_counter = 0;
    vdc_line_events(con);
    EXPECT_EQ(con.machine.irqPending, 0);
    EXPECT_EQ(con.vdc.status, 0);
}

}  // namespace
