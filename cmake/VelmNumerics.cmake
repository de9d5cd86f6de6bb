# Floating-point settings every velm target carries itself, so that no flag a
# user adds can bring back contraction of a*b+c into one fused operation: that
# changes the last bit of some results.
function(velm_exact_numerics target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -ffp-contract=off)
  elseif(MSVC)
    target_compile_options(${target} PRIVATE /fp:precise)
  endif()
endfunction()
