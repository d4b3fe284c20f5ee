/* A library exporting one function that always returns 42. */
__declspec(dllexport) int FixtureAnswer(void)
{
    return 42;
}
