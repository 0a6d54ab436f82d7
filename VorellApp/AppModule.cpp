// Keeps the application library non-empty while its folders fill up.
namespace Vorell {
int appModuleVersion() {
  return 1;
}
}
