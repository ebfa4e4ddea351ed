#include "store/state.h"

AppState& App() {
    static AppState state;
    return state;
}

Session& Sess() {
    static Session session;
    return session;
}
