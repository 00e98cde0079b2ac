/* Presses or releases keys in a KWin Wayland session through KWin's fake-input protocol, as
 * a keyboard would: wayland-keys down|up EVDEV... (Linux key numbers, in order). KWin lets only
 * programs whose desktop entry asks for it use that protocol (X-KDE-Wayland-Interfaces). */
#include "fake-input-client.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input *fake;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

int main(int argc, char **argv)
{
    if (argc < 3 || (strcmp(argv[1], "down") != 0 && strcmp(argv[1], "up") != 0)) {
        fprintf(stderr, "usage: wayland-keys down|up EVDEV...\n");
        return 2;
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wayland-keys: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "wayland-keys: the compositor offers no org_kde_kwin_fake_input version 4\n");
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake, "zub tests", "press the recording key");
    const uint32_t state = strcmp(argv[1], "down") == 0 ? 1 : 0;
    for (int i = 2; i < argc; ++i)
        org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)strtoul(argv[i], NULL, 10), state);
    wl_display_roundtrip(display);
    org_kde_kwin_fake_input_destroy(fake);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
