// A pointer for tests on wlroots compositors (sway): a virtual pointer device of the compositor's
// zwlr_virtual_pointer_v1 protocol, driven by commands on standard input, one per line:
//   extent W H     the size of the output layout that absolute positions refer to
//   move X Y       moves the pointer to (X, Y) in layout coordinates
//   press B        presses button B (272 left, 273 right; Linux input codes)
//   release B      releases button B
// Each command is answered with "ok" once the compositor has received it, "error" otherwise.
// Headless sway has no input devices of its own; this one moves, drags and double-clicks.

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

// The protocol's two interfaces, written out by hand: the requests used here and the ones before
// them (request opcodes are positions in these tables).
extern const struct wl_interface virtual_pointer_interface;
static const struct wl_interface* create_types[] = {&wl_seat_interface, &virtual_pointer_interface};
static const struct wl_interface* no_types[] = {NULL, NULL, NULL, NULL, NULL};
static const struct wl_message pointer_requests[] = {
    {"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},   {"axis", "uuf", no_types},
    {"frame", "", no_types},       {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
const struct wl_interface virtual_pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9,
                                                       pointer_requests,          0, NULL};
static const struct wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
};
static const struct wl_interface manager_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 1, manager_requests, 0, NULL};

enum { kMotionAbsolute = 1, kButton = 2, kFrame = 4, kDestroy = 8 };

struct globals {
    struct wl_seat* seat;
    struct wl_proxy* manager;
};

static void on_global(void* data, struct wl_registry* registry, uint32_t name,
                      const char* interface, uint32_t version) {
    (void)version;
    struct globals* g = data;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !g->seat) {
        g->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    } else if (strcmp(interface, manager_interface.name) == 0) {
        g->manager = wl_registry_bind(registry, name, &manager_interface, 1);
    }
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    struct globals g = {NULL, NULL};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &g);
    wl_display_roundtrip(display);
    if (!g.manager) {
        fprintf(stderr, "virtual_pointer: the compositor has no %s\n", manager_interface.name);
        return 1;
    }
    struct wl_proxy* pointer =
        wl_proxy_marshal_flags(g.manager, 0, &virtual_pointer_interface, 1, 0, g.seat, NULL);

    setvbuf(stdout, NULL, _IOLBF, 0);
    uint32_t width = 1, height = 1;
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        uint32_t a = 0, b = 0;
        int ok = 1;
        if (sscanf(line, "extent %u %u", &a, &b) == 2 && a > 0 && b > 0) {
            width = a, height = b;
        } else if (sscanf(line, "move %u %u", &a, &b) == 2) {
            wl_proxy_marshal_flags(pointer, kMotionAbsolute, NULL, 1, 0, now_ms(), a, b, width,
                                   height);
            wl_proxy_marshal_flags(pointer, kFrame, NULL, 1, 0);
        } else if (sscanf(line, "press %u", &a) == 1 || sscanf(line, "release %u", &a) == 1) {
            const uint32_t pressed = strncmp(line, "press", 5) == 0;
            wl_proxy_marshal_flags(pointer, kButton, NULL, 1, 0, now_ms(), a, pressed);
            wl_proxy_marshal_flags(pointer, kFrame, NULL, 1, 0);
        } else {
            ok = 0;
        }
        ok = ok && wl_display_roundtrip(display) >= 0;
        printf("%s\n", ok ? "ok" : "error");
    }
    wl_proxy_marshal_flags(pointer, kDestroy, NULL, 1, WL_MARSHAL_FLAG_DESTROY);
    wl_display_disconnect(display);
    return 0;
}
