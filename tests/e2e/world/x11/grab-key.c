// Another X client that holds Super+Space as a passive grab on the root window (with the
// NumLock and CapsLock variants), as a desktop holding that combination would. Prints
// "grabbed" once the server has accepted the grab, then waits until it is killed.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#define XK_space 0x0020

int main(void)
{
    xcb_connection_t *connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "grab-key: no X connection\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, XK_space);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        fprintf(stderr, "grab-key: no key for space\n");
        return 1;
    }
    const uint16_t variants[] = {0, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};
    for (unsigned i = 0; i < sizeof variants / sizeof variants[0]; ++i) {
        xcb_void_cookie_t cookie = xcb_grab_key_checked(connection, 1, root, XCB_MOD_MASK_4 | variants[i], codes[0],
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(connection, cookie);
        if (error) {
            fprintf(stderr, "grab-key: the server refused the grab (error %d)\n", error->error_code);
            return 1;
        }
    }
    free(codes);
    printf("grabbed\n");
    fflush(stdout);
    for (;;)
        pause();
}
