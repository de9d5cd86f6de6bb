# Makes the virtual environment VENV (with the system's site packages) if
# it is missing, and pip installs the velm source tree SOURCE into it,
# offline, with no build isolation.
if(NOT EXISTS ${VENV}/bin/python)
  execute_process(COMMAND ${PYTHON} -m venv --system-site-packages ${VENV}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${VENV}/bin/python -m pip install --no-build-isolation --no-index
                        --no-deps --force-reinstall --quiet ${SOURCE}
                COMMAND_ERROR_IS_FATAL ANY)
