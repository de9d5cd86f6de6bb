# Makes the virtual environment VENV (with the system's site packages) if
# it is missing, and pip installs the velm source tree SOURCE into it,
# offline, with no build isolation: the README's command. The build must
# leave nothing in the source tree. PREBUILT, if given, names the static
# libraries to link in place of the core's sources (setup.py).
if(NOT EXISTS ${VENV}/bin/python)
  execute_process(COMMAND ${PYTHON} -m venv --system-site-packages ${VENV}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
if(PREBUILT)
  set(ENV{VELM_PREBUILT_LIBS} "${PREBUILT}")
endif()
execute_process(COMMAND ${VENV}/bin/python -m pip install --no-build-isolation --no-index
                        --no-deps --force-reinstall --quiet ${SOURCE}
                COMMAND_ERROR_IS_FATAL ANY)
file(GLOB litter ${SOURCE}/build/lib.* ${SOURCE}/build/temp.* ${SOURCE}/build/bdist.*
     ${SOURCE}/*.egg-info ${SOURCE}/python/*.egg-info)
if(litter)
  message(FATAL_ERROR "pip install built inside the source tree: ${litter}")
endif()
