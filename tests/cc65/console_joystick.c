/* A program built with cc65's PC Engine target: its start-up code, console
   output and joystick driver. A line of reference glyphs lets a test read
   the pad's value back from the picture. */
#include <conio.h>
#include <joystick.h>

int main(void)
{
    joy_install(joy_static_stddrv);
    clrscr();
    cputsxy(2, 2, "HELLO FROM CC65");
    cputsxy(2, 4, "0123456789ABCDEF");
    for (;;) {
        const unsigned char pad = joy_read(JOY_1);
        gotoxy(2, 6);
        cprintf("PAD %02X", pad);
        waitvsync();
    }
    return 0;
}
