// The core layer's registration: the component types of the application object and its
// managers, the view base, the shared interface pieces (back key, wide-screen placement) and the
// developer tools, for scene files. Idempotent.
#pragma once

void RegisterCore();
