// A library under GEOS's C library's name that is not it (an old or broken install): found first
// through LD_LIBRARY_PATH, it lacks every call the regions need.
extern "C" __attribute__((visibility("default"))) int not_geos()
{
    return 0;
}
