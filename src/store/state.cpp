#include "store/state.h"

AppState& App() {
    static AppState state;
    return state;
}
