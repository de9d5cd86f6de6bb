# Settings every velm target carries itself: the language standard and the
# floating-point flags of sources.txt, so that no flag a user adds can bring
# back contraction of a*b+c into one fused operation, and velm's warnings.
option(VELM_WERROR "Treat warnings in velm's own code as errors" OFF)

function(velm_exact_numerics target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE ${VELM_GNU_FLAGS} -Wall -Wextra -Wpedantic
                           $<$<BOOL:${VELM_WERROR}>:-Werror>)
  elseif(MSVC)
    target_compile_options(${target} PRIVATE ${VELM_MSVC_FLAGS} /W4 $<$<BOOL:${VELM_WERROR}>:/WX>)
  endif()
endfunction()
