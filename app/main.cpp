// plenwick: the window program. It reads no command-line arguments.
#include "app/plenwick_app.h"

int main(int argc, char** argv) {
  plenwick::ui::CPlenwickApp app(argc, argv);
  return app.InitInstance();
}
