-- Collatz step counts: a while loop, a branch and integer arithmetic.
local total, same = 0, 0
for r = 0, 39 do
  total = 0
  for n = 1, 999 do
    local x = n
    while x ~= 1 do
      if x % 2 == 0 then x = x // 2 else x = 3 * x + 1 end
      total = total + 1
    end
  end
  if total == 59431 then same = same + 1 end
end
print("result: " .. total .. " " .. same)
