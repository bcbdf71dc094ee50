# Build-time settings of the OCR service address. The default is the local service
# (veltrace-ocrd) on loopback; the CA the program trusts for it is made per user at run time.
set(VELTRACE_SERVICE_PORT 18443 CACHE STRING "Port of the local OCR service")
set(VELTRACE_SERVICE_SCHEME "https" CACHE STRING "Scheme of the OCR service")
set(VELTRACE_SERVICE_HOST "127.0.0.1" CACHE STRING "Host of the OCR service")
# How long the service may take to recognise one picture; the program waits that long and more.
set(VELTRACE_RECOGNITION_BUDGET_SECONDS 60)
# The desktop entry's and the AppStream component's id; the program reports it to the session.
set(VELTRACE_APP_ID "org.veltrace.Veltrace")

# vt_config: the generated header with these settings, for the code that needs them.
include(GNUInstallDirs)
configure_file(${CMAKE_CURRENT_LIST_DIR}/veltrace_config.h.in
               ${CMAKE_BINARY_DIR}/generated/veltrace_config.h @ONLY)
add_library(vt_config INTERFACE)
target_include_directories(vt_config INTERFACE ${CMAKE_BINARY_DIR}/generated)
