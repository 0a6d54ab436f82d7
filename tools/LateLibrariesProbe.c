/* Links the libraries the program opens only when first needed, so that the package's
   dependencies on them come from their shared-library records like the others'. */
int main(void) {
  return 0;
}
