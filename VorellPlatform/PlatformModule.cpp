// Keeps the platform library non-empty while its folders fill up.
namespace VorellPlatform {
int platformModuleVersion() {
  return 1;
}
}
