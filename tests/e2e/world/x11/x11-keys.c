/* The keyboard side of the X server for the shortcut tests, as a second X client.
 *   x11-keys super-on none|mod1..mod5  moves the Super keys to that modifier (none: to no
 *                                      modifier at all); prints the modifier map it replaced
 *   x11-keys set-modifiers MAP         puts back a map printed by super-on
 *   x11-keys witness                   a focused window: prints "ready", then "press KEYCODE"
 *                                      for every key press the server delivers to it */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <xcb/xcb.h>

#define XK_Super_L 0xffeb
#define XK_Super_R 0xffec

static int fail(const char *what)
{
    fprintf(stderr, "x11-keys: %s\n", what);
    return 1;
}

/* Busy while a key of a changed row is down: tried again for a while. */
static int set_map(xcb_connection_t *c, uint8_t per, const uint8_t *keycodes)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        xcb_set_modifier_mapping_reply_t *r =
            xcb_set_modifier_mapping_reply(c, xcb_set_modifier_mapping(c, per, keycodes), NULL);
        const int status = r ? r->status : XCB_MAPPING_STATUS_FAILURE;
        free(r);
        if (status == XCB_MAPPING_STATUS_SUCCESS)
            return 0;
        if (status != XCB_MAPPING_STATUS_BUSY)
            return fail("the server refused the modifier map");
        usleep(50 * 1000);
    }
    return fail("a modifier key stayed down");
}

static int is_super(xcb_connection_t *c, uint8_t keycode)
{
    xcb_get_keyboard_mapping_reply_t *r =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, keycode, 1), NULL);
    if (!r)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(r);
    int found = 0;
    for (int i = 0; i < r->keysyms_per_keycode; ++i)
        found |= syms[i] == XK_Super_L || syms[i] == XK_Super_R;
    free(r);
    return found;
}

static int super_on(xcb_connection_t *c, const char *where)
{
    int target = -1; /* row of the modifier map: 3 to 7 are Mod1 to Mod5 */
    if (strncmp(where, "mod", 3) == 0 && where[3] >= '1' && where[3] <= '5' && where[4] == '\0')
        target = 3 + (where[3] - '1');
    else if (strcmp(where, "none") != 0)
        return fail("expected none or mod1 to mod5");
    xcb_get_modifier_mapping_reply_t *r = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), NULL);
    if (!r)
        return fail("no modifier map");
    const uint8_t per = r->keycodes_per_modifier;
    const uint8_t *old = xcb_get_modifier_mapping_keycodes(r);
    for (int i = 0; i < 8 * per; ++i)
        printf("%02x", old[i]);
    printf(":%u\n", per);
    fflush(stdout);

    /* Room for the two Super keys in any row. */
    const uint8_t wider = (uint8_t)(per + 2);
    uint8_t keycodes[8 * 255];
    memset(keycodes, 0, sizeof keycodes);
    uint8_t supers[8];
    int superCount = 0;
    for (int row = 0; row < 8; ++row) {
        int used = 0;
        for (int i = 0; i < per; ++i) {
            const uint8_t k = old[row * per + i];
            if (k == 0)
                continue;
            if (is_super(c, k)) {
                int seen = 0;
                for (int s = 0; s < superCount; ++s)
                    seen |= supers[s] == k;
                if (!seen && superCount < 8)
                    supers[superCount++] = k;
                continue;
            }
            keycodes[row * wider + used++] = k;
        }
    }
    if (target >= 0) {
        int used = 0;
        while (used < wider && keycodes[target * wider + used] != 0)
            ++used;
        for (int s = 0; s < superCount && used < wider; ++s)
            keycodes[target * wider + used++] = supers[s];
    }
    free(r);
    return set_map(c, wider, keycodes);
}

static int set_modifiers(xcb_connection_t *c, const char *text)
{
    const char *colon = strchr(text, ':');
    if (!colon)
        return fail("expected a map printed by super-on");
    const unsigned per = (unsigned)strtoul(colon + 1, NULL, 10);
    if (per == 0 || per > 255 || (size_t)(colon - text) != 8u * per * 2)
        return fail("expected a map printed by super-on");
    uint8_t keycodes[8 * 255];
    for (unsigned i = 0; i < 8 * per; ++i) {
        char hex[3] = {text[2 * i], text[2 * i + 1], 0};
        keycodes[i] = (uint8_t)strtoul(hex, NULL, 16);
    }
    return set_map(c, (uint8_t)per, keycodes);
}

static int witness(xcb_connection_t *c)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    xcb_map_window(c, window);
    xcb_flush(c);
    /* Without a window manager nobody else hands out the focus. */
    alarm(120);
    xcb_generic_event_t *event;
    while ((event = xcb_wait_for_event(c))) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
            printf("ready\n");
            fflush(stdout);
        } else if (type == XCB_KEY_PRESS) {
            printf("press %u\n", ((xcb_key_press_event_t *)event)->detail);
            fflush(stdout);
        }
        free(event);
    }
    return 0;
}

int main(int argc, char **argv)
{
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return fail("cannot open the display");
    int status;
    if (argc == 3 && strcmp(argv[1], "super-on") == 0)
        status = super_on(c, argv[2]);
    else if (argc == 3 && strcmp(argv[1], "set-modifiers") == 0)
        status = set_modifiers(c, argv[2]);
    else if (argc == 2 && strcmp(argv[1], "witness") == 0)
        status = witness(c);
    else
        status = fail("usage: x11-keys super-on none|mod1..mod5 | set-modifiers MAP | witness");
    xcb_disconnect(c);
    return status;
}
