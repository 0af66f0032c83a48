// The display check's own handshake, which may speak libxcb (never compiled).
// xcb_connection_t* kept = xcb_connect(name, &screen);
